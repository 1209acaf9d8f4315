/*
 * Tests a protector that turns a value into an opaque blob and back again, with one key file per
 * protector. Protect creates the key file, and its folder, when none exists; Unprotect only reads
 * the key file. Each test makes its protectors for named key files inside a scratch folder that is
 * emptied before every test, so no key carries over from one test to the next. The checks cover
 * round trips and refusal of any changed, cut or lengthened blob. They also cover separation
 * between key files, the permissions of the key and its folder, missing, damaged and unreadable
 * keys, and several threads making the first key at once.
 */
#include "platform/win/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

// Copies the characters one per byte, so values and blobs can be compared as plain byte vectors.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

mode_t ModeOf(const fs::path& path) {
  // The struct is zeroed first, so a failed stat, which is reported as a test failure, yields mode
  // 0 rather than leftover stack bits.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits, so a regular file with rw for the owner compares equal to 0600.
  return info.st_mode & 07777;
}

class DataProtection : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = win::ParvoloRoot() / "protection-test";
    // Removing first means nothing from an earlier run, such as an old key file, can change what a
    // test sees.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  win::UserDataProtector Protector(const std::string& name) const {
    // Every name gives its own key file under folder_/keys. SetUp does not make the keys folder,
    // so Protect has to create it; KeyIsPrivateWhateverTheUmask checks the mode it gets.
    return win::UserDataProtector(folder_ / "keys" / name);
  }
  fs::path folder_;
};

TEST_F(DataProtection, RoundTripNeverShowsTheValue) {
  const auto protector = Protector("a.key");
  // A 32-character text value, used only as bytes to protect and find again.
  const auto secret = Bytes("e14fcd72fc01736928c70c08a0328de5");
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(protector.Protect(secret, blob));
  // std::search returns blob.end() only when the secret's bytes appear nowhere in the blob as one
  // run, so the plain value is not stored as it is.
  EXPECT_EQ(std::search(blob.begin(), blob.end(), secret.begin(), secret.end()), blob.end());
  std::vector<std::uint8_t> opened;
  ASSERT_TRUE(protector.Unprotect(blob, opened));
  EXPECT_EQ(opened, secret);

  // A fresh nonce each time: the same value never protects to the same blob.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(protector.Protect(secret, again));
  EXPECT_NE(again, blob);

  std::vector<std::uint8_t> empty_blob;
  // An empty value is valid input, not an error: it must protect and then open to an empty result.
  ASSERT_TRUE(protector.Protect({}, empty_blob));
  ASSERT_TRUE(protector.Unprotect(empty_blob, opened));
  EXPECT_TRUE(opened.empty());
}

TEST_F(DataProtection, AnyChangedOrCutBlobIsRefused) {
  const auto protector = Protector("a.key");
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(protector.Protect(Bytes("password digest"), blob));
  // Every byte: header, nonce, cipher text and tag.
  for (size_t i = 0; i < blob.size(); ++i) {
    auto tampered = blob;
    // Flipping only the lowest bit at each position in turn shows that no single byte is left
    // unchecked.
    tampered[i] ^= 0x01;
    // The output is filled beforehand so the next check can show that a refused Unprotect leaves
    // it as it was.
    std::vector<std::uint8_t> opened = Bytes("untouched");
    EXPECT_FALSE(protector.Unprotect(tampered, opened)) << "byte " << i;
    EXPECT_EQ(opened, Bytes("untouched"));
  }
  // Cuts to 0, 4 and 20 bytes and to one byte short of the whole. std::span(blob).first(size)
  // views a prefix of the blob without copying it.
  for (size_t size : {size_t{0}, size_t{4}, size_t{20}, blob.size() - 1}) {
    std::vector<std::uint8_t> opened;
    EXPECT_FALSE(protector.Unprotect(std::span(blob).first(size), opened)) << size;
  }
  // One trailing zero byte must also be refused, so the blob's length is checked exactly and a
  // valid prefix is not enough.
  auto longer = blob;
  longer.push_back(0);
  std::vector<std::uint8_t> opened;
  EXPECT_FALSE(protector.Unprotect(longer, opened));
}

TEST_F(DataProtection, AnotherUsersKeyCannotOpenAValue) {
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(Protector("alice.key").Protect(Bytes("secret"), blob));
  std::vector<std::uint8_t> other_blob;
  // Protecting with the second key file first makes that key exist, so the refusal below comes
  // from a different key, not from a missing one.
  ASSERT_TRUE(Protector("bob.key").Protect(Bytes("other"), other_blob));
  std::vector<std::uint8_t> opened;
  EXPECT_FALSE(Protector("bob.key").Unprotect(blob, opened));
  EXPECT_TRUE(Protector("alice.key").Unprotect(blob, opened));
}

TEST_F(DataProtection, CurrentUserKeyLivesInTheRootAndIsPrivate) {
  std::vector<std::uint8_t> blob;
  // The free function uses the current user's protector, whose key file sits directly in the
  // root's keys folder.
  ASSERT_TRUE(win::CryptProtectData(Bytes("secret"), blob));
  const fs::path keys = win::ParvoloRoot() / "keys";
  const fs::path key_file = win::UserDataProtector::ForCurrentUser().key_file();
  EXPECT_EQ(key_file.parent_path(), keys);
  EXPECT_EQ(ModeOf(keys), 0700u);
  EXPECT_EQ(ModeOf(key_file), 0600u);

  // Another root stands for another user: its key does not open the value.
  const std::string original_root = std::getenv("PARVOLO_ROOT");
  setenv("PARVOLO_ROOT", (folder_ / "other-root").c_str(), 1);
  std::vector<std::uint8_t> opened;
  // The result is stored and checked only after the variable is restored, so no assertion can end
  // the test while the environment still points elsewhere.
  const bool opened_elsewhere = win::CryptUnprotectData(blob, opened);
  setenv("PARVOLO_ROOT", original_root.c_str(), 1);
  EXPECT_FALSE(opened_elsewhere);
  ASSERT_TRUE(win::CryptUnprotectData(blob, opened));
  EXPECT_EQ(opened, Bytes("secret"));
}

TEST_F(DataProtection, KeyIsPrivateWhateverTheUmask) {
  // With umask 0, new files would get whatever mode the code asks for at creation. The 0600 and
  // 0700 checks therefore prove that the code sets the modes itself.
  const mode_t previous = ::umask(0);
  const auto protector = Protector("open-umask.key");
  std::vector<std::uint8_t> blob;
  const bool protected_ok = protector.Protect(Bytes("x"), blob);
  ::umask(previous);
  ASSERT_TRUE(protected_ok);
  EXPECT_EQ(ModeOf(protector.key_file()), 0600u);
  EXPECT_EQ(ModeOf(protector.key_file().parent_path()), 0700u);
}

TEST_F(DataProtection, MissingKeyOpensNothingAndIsNotMadeByOpening) {
  const auto protector = Protector("a.key");
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(protector.Protect(Bytes("secret"), blob));
  fs::remove(protector.key_file());
  std::vector<std::uint8_t> opened;
  EXPECT_FALSE(protector.Unprotect(blob, opened));
  // A failed Unprotect must not create a key, or a later Protect would reuse a key that opens
  // nothing old.
  EXPECT_FALSE(fs::exists(protector.key_file()));
  // Protecting again makes a new key, which cannot open the old value.
  std::vector<std::uint8_t> fresh;
  ASSERT_TRUE(protector.Protect(Bytes("new"), fresh));
  EXPECT_FALSE(protector.Unprotect(blob, opened));
  EXPECT_TRUE(protector.Unprotect(fresh, opened));
}

TEST_F(DataProtection, DamagedKeyIsSetAsideAndReplacedOnlyWhenProtecting) {
  const auto protector = Protector("a.key");
  std::vector<std::uint8_t> blob;
  ASSERT_TRUE(protector.Protect(Bytes("secret"), blob));
  // Three damaged contents, each written over the key file in turn: a short text, 36 filler bytes
  // and an empty file.
  for (const std::string& damage : {std::string("PVK1short"), std::string(36, 'x'), std::string()}) {
    std::ofstream(protector.key_file(), std::ios::binary | std::ios::trunc) << damage;
    std::vector<std::uint8_t> opened;
    EXPECT_FALSE(protector.Unprotect(blob, opened));
    // Unprotect only reads, so the damaged file keeps its exact size.
    EXPECT_EQ(fs::file_size(protector.key_file()), damage.size());  // left as it was

    std::vector<std::uint8_t> fresh;
    // Protect sets the damaged file aside under a name starting "a.key.damaged-" and writes a new
    // key in its place.
    ASSERT_TRUE(protector.Protect(Bytes("new"), fresh));
    EXPECT_TRUE(protector.Unprotect(fresh, opened));
    // The newest damaged copy holds what was damaged.
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(protector.key_file().parent_path())) {
      if (entry.path().filename().string().rfind("a.key.damaged-", 0) == 0) copies.push_back(entry.path());
    }
    ASSERT_FALSE(copies.empty());
    // max_element takes the greatest path in lexical order. Because the loop runs three times,
    // this check depends on the newest set-aside copy's name sorting after the earlier ones.
    EXPECT_EQ(fs::file_size(*std::max_element(copies.begin(), copies.end())), damage.size());
    EXPECT_EQ(ModeOf(protector.key_file()), 0600u);
  }
}

TEST_F(DataProtection, UnreadableKeyFailsWithoutReplacingIt) {
  const auto protector = Protector("a.key");
  // A folder at the key's path can neither be read as a key nor be set aside as damaged, so
  // Protect must fail rather than replace it.
  fs::create_directories(protector.key_file());  // a folder where the key should be
  std::vector<std::uint8_t> blob;
  EXPECT_FALSE(protector.Protect(Bytes("secret"), blob));
  EXPECT_TRUE(blob.empty());
  EXPECT_TRUE(fs::is_directory(protector.key_file()));
}

TEST_F(DataProtection, ThreadsMakingTheFirstKeyShareIt) {
  const auto protector = Protector("shared.key");
  constexpr int kThreads = 4;
  std::vector<std::vector<std::uint8_t>> blobs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value because the loop variable changes, and each thread writes only its
    // own blobs element, so no two threads share an output. Protect's result is not checked here;
    // the ASSERT on Unprotect below covers it.
    threads.emplace_back([&, i] { protector.Protect(Bytes("v" + std::to_string(i)), blobs[i]); });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    std::vector<std::uint8_t> opened;
    // Every blob opening with the one key file shows that all four threads ended up using the same
    // key, not each one writing its own.
    ASSERT_TRUE(protector.Unprotect(blobs[i], opened)) << i;
    EXPECT_EQ(opened, Bytes("v" + std::to_string(i)));
  }
}

}  // namespace
