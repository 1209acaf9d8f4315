/*
 * Encrypts and decrypts bytes with AES-GCM under a 32-byte per-user key file, and gives
 * CryptProtectData and CryptUnprotectData over the current user's key. Protect gets its key from
 * KeyForProtecting. Under a process-wide mutex, that function reads the key or, when the key is
 * missing or damaged, sets the damaged file aside and writes a new one through CreateKey.
 * Unprotect only reads the key. A blob is the 5-byte header (magic and version), a 12-byte nonce,
 * ciphertext as long as the plain text, and a 16-byte tag. The header is authenticated data, so
 * any change to it also fails verification.
 */
#include "platform/win/data_protection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <crypto++/aes.h>
#include <crypto++/gcm.h>
#include <crypto++/osrng.h>
#include <crypto++/secblock.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/atomic_file.h"
#include "platform/win/damaged_file.h"
#include "platform/win/paths.h"

namespace win {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kKeyMagic = "PVK1";
constexpr std::size_t kKeySize = 32;
constexpr std::string_view kBlobMagic = "PVDP";
constexpr std::uint8_t kBlobVersion = 1;
constexpr std::size_t kHeaderSize = 5;  // magic and version, authenticated
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = CryptoPP::SecByteBlock;

// A function-local static gives one mutex per process, made on first use. It keeps threads from
// making keys at the same time. Between processes, CreateKey's link step decides.
std::mutex& KeyCreationLock() {
  static std::mutex lock;
  return lock;
}

enum class KeyState { kOk, kMissing, kDamaged, kUnreadable };

// A valid key file is exactly the 4 magic bytes plus 32 key bytes, 36 in all. A file over the
// 4096-byte read limit, or any other size or magic, counts as damaged.
KeyState ReadKey(const fs::path& key_file, Key& key) {
  FileReadResult file = ReadWholeFile(key_file, 4096);
  switch (file.status) {
    case FileReadStatus::kMissing: return KeyState::kMissing;
    case FileReadStatus::kUnreadable: return KeyState::kUnreadable;
    case FileReadStatus::kTooLarge: return KeyState::kDamaged;
    case FileReadStatus::kOk: break;
  }
  const bool valid = file.bytes.size() == kKeyMagic.size() + kKeySize &&
                     std::string_view(file.bytes).substr(0, kKeyMagic.size()) == kKeyMagic;
  if (valid) {
    key.Assign(reinterpret_cast<const CryptoPP::byte*>(file.bytes.data() + kKeyMagic.size()),
               kKeySize);
  }
  // The read buffer held the raw key bytes, so it is zeroed on both the valid and the damaged path
  // before it is released.
  std::fill(file.bytes.begin(), file.bytes.end(), '\0');
  return valid ? KeyState::kOk : KeyState::kDamaged;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  // Short writes are continued from `done`. EINTR retries, and any other error fails.
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Makes the key folder (0700) and a new key file (0600). The file is written under a
// temporary name and linked into place, so it appears whole, and a key that another process
// linked first wins.
bool CreateKey(const fs::path& key_file) {
  const fs::path folder = key_file.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    // Parent folders get default modes. Only the key folder itself is made 0700. The chmod also
    // applies 0700 when mkdir found the folder already there (EEXIST).
    fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::chmod(folder.c_str(), 0700) != 0) return false;
  }
  std::string temp = (folder / ".key.XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return false;
  std::string content(kKeyMagic);
  Key key(kKeySize);
  CryptoPP::AutoSeededRandomPool random;
  random.GenerateBlock(key, key.size());
  content.append(reinterpret_cast<const char*>(key.data()), key.size());
  // fchmod sets 0600 whatever mkostemp used. fsync puts the content on disk before the file gets
  // its final name.
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  std::fill(content.begin(), content.end(), '\0');
  const bool closed = ::close(fd) == 0;
  // link fails with EEXIST when another process placed a key first. That counts as success, and
  // the caller's re-read then uses that key. The temporary name is unlinked either way; a linked
  // key file keeps the content.
  const bool linked = written && closed &&
                      (::link(temp.c_str(), key_file.c_str()) == 0 || errno == EEXIST);
  ::unlink(temp.c_str());
  return linked;
}

// The key for protecting: read, or made when missing or damaged.
std::optional<Key> KeyForProtecting(const fs::path& key_file) {
  // The lock is held across reading, setting aside and creating, so two threads here cannot each
  // make a different key.
  std::lock_guard<std::mutex> guard(KeyCreationLock());
  Key key;
  switch (ReadKey(key_file, key)) {
    case KeyState::kOk: return key;
    case KeyState::kUnreadable: return std::nullopt;
    case KeyState::kDamaged: {
      // A damaged key that cannot be moved aside gives no key, rather than writing a new key over
      // it.
      if (!SetAsideDamagedFile({.path = key_file,
                                .what = "data protection key",
                                .reason = "it is not a key this program wrote",
                                .consequence = "a new key is made"})) {
        return std::nullopt;
      }
      break;
    }
    case KeyState::kMissing: break;
  }
  // The key is read back from the file rather than kept from CreateKey, so the returned key is the
  // one that won the link.
  if (!CreateKey(key_file) || ReadKey(key_file, key) != KeyState::kOk) return std::nullopt;
  return key;
}

}  // namespace

UserDataProtector::UserDataProtector(fs::path key_file) : key_file_(std::move(key_file)) {}

UserDataProtector UserDataProtector::ForCurrentUser() {
  return UserDataProtector(ParvoloRoot() / "keys" /
                           ("user-" + std::to_string(::getuid()) + ".key"));
}

bool UserDataProtector::Protect(std::span<const std::uint8_t> plain,
                                std::vector<std::uint8_t>& blob) const {
  const std::optional<Key> key = KeyForProtecting(key_file_);
  if (!key) return false;
  // Example: 10 plain bytes give 5 + 12 + 10 + 16 = 43 blob bytes.
  std::vector<std::uint8_t> out(kHeaderSize + kNonceSize + plain.size() + kTagSize);
  std::copy(kBlobMagic.begin(), kBlobMagic.end(), out.begin());
  out[kBlobMagic.size()] = kBlobVersion;
  std::uint8_t* nonce = out.data() + kHeaderSize;
  std::uint8_t* cipher = nonce + kNonceSize;
  std::uint8_t* tag = cipher + plain.size();
  CryptoPP::AutoSeededRandomPool random;
  // Each call draws a fresh random nonce, so protecting the same bytes twice gives different
  // blobs.
  random.GenerateBlock(nonce, kNonceSize);
  try {
    CryptoPP::GCM<CryptoPP::AES>::Encryption encryption;
    encryption.SetKeyWithIV(key->data(), key->size(), nonce, kNonceSize);
    // The first kHeaderSize bytes of `out` (magic and version) are passed as authenticated but
    // unencrypted data.
    encryption.EncryptAndAuthenticate(cipher, tag, kTagSize, nonce, kNonceSize, out.data(),
                                      kHeaderSize, plain.data(), plain.size());
  } catch (const CryptoPP::Exception&) {
    return false;
  }
  blob = std::move(out);
  return true;
}

bool UserDataProtector::Unprotect(std::span<const std::uint8_t> blob,
                                  std::vector<std::uint8_t>& plain) const {
  // 33 bytes is the smallest blob: an empty plain text with its header, nonce and tag.
  if (blob.size() < kHeaderSize + kNonceSize + kTagSize) return false;
  if (!std::equal(kBlobMagic.begin(), kBlobMagic.end(), blob.begin()) ||
      blob[kBlobMagic.size()] != kBlobVersion)
    return false;
  Key key;
  // A missing key is not made here, since a new key could not open any existing blob.
  if (ReadKey(key_file_, key) != KeyState::kOk) return false;
  const std::uint8_t* nonce = blob.data() + kHeaderSize;
  const std::uint8_t* cipher = nonce + kNonceSize;
  // Example: a 43-byte blob leaves 43 - 5 - 12 - 16 = 10 ciphertext bytes, with the tag right
  // after them.
  const std::size_t cipher_size = blob.size() - kHeaderSize - kNonceSize - kTagSize;
  const std::uint8_t* tag = cipher + cipher_size;
  std::vector<std::uint8_t> out(cipher_size);
  try {
    CryptoPP::GCM<CryptoPP::AES>::Decryption decryption;
    decryption.SetKeyWithIV(key.data(), key.size(), nonce, kNonceSize);
    // A tag mismatch returns false before `plain` is assigned, so the caller's vector stays
    // unchanged.
    if (!decryption.DecryptAndVerify(out.data(), tag, kTagSize, nonce, kNonceSize, blob.data(),
                                     kHeaderSize, cipher, cipher_size))
      return false;
  } catch (const CryptoPP::Exception&) {
    return false;
  }
  plain = std::move(out);
  return true;
}

bool CryptProtectData(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& blob) {
  // Each call builds a new protector, so the key file is read again every time.
  return UserDataProtector::ForCurrentUser().Protect(plain, blob);
}

bool CryptUnprotectData(std::span<const std::uint8_t> blob, std::vector<std::uint8_t>& plain) {
  return UserDataProtector::ForCurrentUser().Unprotect(blob, plain);
}

}  // namespace win
