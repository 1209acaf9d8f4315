#include "tools/platform-sim/tls_identity.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>

namespace platform_sim {
namespace {

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Builds one X.509v3 extension from its config-string form, with the certificate as both issuer
// and subject, so that "hash" computes the key identifier from the certificate's own public key.
// The local extension is freed whether or not adding it succeeded.
bool AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

}  // namespace

std::unique_ptr<TlsIdentity> TlsIdentity::Generate() {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, X509Deleter> certificate(X509_new());
  if (!key || !certificate) return nullptr;
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clearing the top bit keeps the 64-bit serial positive when it is read as a DER INTEGER.
  serial[0] &= 0x7F;
  BIGNUM* serial_number = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serial_set =
      serial_number != nullptr &&
      BN_to_ASN1_INTEGER(serial_number, X509_get_serialNumber(certificate.get())) != nullptr;
  BN_free(serial_number);
  if (!serial_set) return nullptr;

  X509* cert = certificate.get();
  X509_NAME* name = X509_get_subject_name(cert);
  // Version value 2 means X.509 v3, which carries extensions. The certificate is valid from one
  // hour before now to 30 days after (30 × 24 × 3600 = 2,592,000 s). The public key is set before
  // the extensions because the subject key identifier hashes it. Issuer equals subject and the key
  // signs its own certificate, so CA:TRUE with keyCertSign lets a client trust this certificate as
  // the authority.
  const bool ok =
      X509_set_version(cert, 2) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600) != nullptr &&
      X509_set_pubkey(cert, key.get()) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("platform-sim"), -1,
                                 -1, 0) == 1 &&
      X509_set_issuer_name(cert, name) == 1 &&
      AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
      AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
      AddExtension(cert, NID_subject_key_identifier, "hash") &&
      AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
      X509_sign(cert, key.get(), EVP_sha256()) > 0;
  if (!ok) return nullptr;
  return std::unique_ptr<TlsIdentity>(new TlsIdentity(certificate.release(), key.release()));
}

TlsIdentity::~TlsIdentity() {
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

std::string TlsIdentity::CertificatePem() const {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  // An empty string signals failure; WriteCertificate treats it as such.
  if (!bio || PEM_write_bio_X509(bio.get(), certificate_) != 1) return {};
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

bool TlsIdentity::WriteCertificate(const std::filesystem::path& path) const {
  const std::string pem = CertificatePem();
  if (pem.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << pem;
  // The flush result covers both the open and the write, since a stream that failed to open stays
  // failed.
  return static_cast<bool>(file.flush());
}

}  // namespace platform_sim
