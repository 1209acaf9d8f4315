// A self-signed certificate for 127.0.0.1 and localhost, made fresh for each simulator, so
// that clients can reach its https listeners with certificate checks on.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace platform_sim {

class TlsIdentity {
 public:
  // nullptr when OpenSSL fails.
  static std::unique_ptr<TlsIdentity> Generate();
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  X509* certificate() const { return certificate_; }
  EVP_PKEY* key() const { return key_; }
  std::string CertificatePem() const;
  // Writes the certificate (the authority to trust) as PEM; false on failure.
  bool WriteCertificate(const std::filesystem::path& path) const;

 private:
  TlsIdentity(X509* certificate, EVP_PKEY* key) : certificate_(certificate), key_(key) {}
  X509* certificate_;
  EVP_PKEY* key_;
};

}  // namespace platform_sim
