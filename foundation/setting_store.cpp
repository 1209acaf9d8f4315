/*
 * Keeps the program's settings in a file read and written through the private-profile calls, in
 * four sections (account, basic, download, update), with an in-memory copy of each. Load methods
 * read a section from the file into its copy; Save methods write the keys whose values differ from
 * the copy and then replace it; the getters return copies. writer_lock_ serializes every load,
 * save and CreateDefaultFile. data_lock_ guards the copies: the getters take it shared, and it is
 * held exclusively only to swap in a new copy, so readers wait only for those swaps. The password
 * is stored through ProtectText and read back through UnprotectText.
 */
#include "foundation/setting_store.h"

#include <climits>
#include <cwctype>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "foundation/damaged_setting_file.h"
#include "foundation/protected_text.h"
#include "foundation/setting_store_path.h"
#include "platform/win/paths.h"
#include "platform/win/private_profile.h"

namespace foundation {
namespace {

// GetPrivateProfileString copies at most 258 characters plus a NUL, so a longer value comes back
// cut to that length.
constexpr std::uint32_t kValueBufferSize = 259;

constexpr const wchar_t* kAccount = L"account";
constexpr const wchar_t* kBasic = L"basic";
constexpr const wchar_t* kDownload = L"download";
constexpr const wchar_t* kUpdate = L"update";

// _wtoi: leading blanks, a sign, decimal digits; out-of-range values saturate.
int ToInt(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    // Stops once the value passes INT_MAX + 1, so the long long never overflows and later digits
    // are ignored. "99999999999" stops at 9999999999 and gives INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  // INT_MAX + 1 is the one magnitude allowed past INT_MAX: "-2147483648" gives INT_MIN, as does
  // anything larger.
  if (negative) return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The number the text names when it is one of `allowed`, else `current`.
int Choice(const std::wstring& text, std::initializer_list<int> allowed, int current) {
  for (int option : allowed) {
    // Exact text match: " 1", "01" or "+1" keep `current`, as does a fallback such as "failed".
    if (text == std::to_wstring(option)) return option;
  }
  return current;
}

}  // namespace

std::wstring BoolToText(bool value) { return value ? L"true" : L"false"; }

std::int64_t DownloadSpeedLimitBytes(const DownloadSetting& download) {
  // speedLimit is multiplied by 1024, so 100 gives 102400 bytes. A disabled or non-positive limit
  // gives 0.
  if (!download.isSpeedLimit || download.speedLimit <= 0) return 0;
  return static_cast<std::int64_t>(download.speedLimit) * 1024;
}

SettingStore& SettingStore::Instance() {
  // Built once, on the first call, with the default file path; C++ guarantees that first
  // construction happens on one thread only.
  static SettingStore store(DefaultSettingFilePath());
  return store;
}

SettingStore::SettingStore(std::wstring file_path, DriveReader drives)
    : file_path_(std::move(file_path)), drives_(std::move(drives)) {
  // Members are initialized before this body, so DefaultDownloadPath can already read the file and
  // call drives_.
  download_.downloadPath = DefaultDownloadPath();
}

std::wstring SettingStore::Read(const wchar_t* section, const wchar_t* key,
                                const wchar_t* fallback) const {
  wchar_t buffer[kValueBufferSize];
  const std::uint32_t length = win::GetPrivateProfileString(section, key, fallback, buffer,
                                                            kValueBufferSize, file_path_.c_str());
  // length counts the characters copied, without the NUL. A missing key yields a copy of fallback.
  return std::wstring(buffer, length);
}

bool SettingStore::Write(const wchar_t* section, const wchar_t* key,
                         const std::wstring& value) const {
  return win::WritePrivateProfileString(section, key, value.c_str(), file_path_.c_str());
}

bool SettingStore::WritePassword(const std::wstring& password) const {
  const std::optional<std::wstring> stored = ProtectText(password);
  // When protection fails, nothing is written and the result is false.
  return stored && Write(kAccount, L"passWord", *stored);
}

std::wstring SettingStore::DefaultDownloadPath() const {
  const std::wstring stored = Read(kDownload, L"downloadPath", L"");
  if (!stored.empty()) return stored;
  const std::wstring path = ChooseDownloadDriveRoot(drives_()) + L"VTGameFile\\";
  if (auto host = win::ToHostPath(path)) {
    // create_directory makes only the last folder and its error is ignored, so the path is
    // returned even when the folder could not be made.
    std::error_code ignored;
    std::filesystem::create_directory(*host, ignored);
  }
  return path;
}

bool SettingStore::CreateDefaultFile() {
  std::lock_guard<std::mutex> writer(writer_lock_);
  const auto host = win::ToHostPath(file_path_);
  std::error_code ec;
  if (host && std::filesystem::is_regular_file(*host, ec)) {
    // An existing file is taken as damaged and set aside. When that fails, nothing is written and
    // the result is false.
    if (!SetAsideDamagedSettingFile(*host)) return false;
    // The download path was taken from the damaged file.
    const std::wstring download_path = DefaultDownloadPath();
    std::unique_lock<std::shared_mutex> data(data_lock_);
    download_.downloadPath = download_path;
  }
  // The new file is filled from the in-memory copies, whatever they hold at this point.
  const AccountSetting account = Account();
  const BasicSetting basic = Basic();
  const DownloadSetting download = Download();
  const UpdateSetting update = Update();
  // &= evaluates every Write, so all keys are tried even after one fails. The result is true only
  // when all succeeded.
  bool written = Write(kAccount, L"isAutoLogin", BoolToText(account.isAutoLogin));
  written &= Write(kAccount, L"userName", account.userName);
  written &= WritePassword(account.passWord);
  written &= Write(kAccount, L"isRemeberMe", BoolToText(account.isRemeberMe));
  written &= Write(kBasic, L"cliclCloseButton", std::to_wstring(basic.cliclCloseButton));
  written &= Write(kBasic, L"runGame", std::to_wstring(basic.runGame));
  written &= Write(kBasic, L"isAutoRun", BoolToText(basic.isAutoRun));
  written &= Write(kDownload, L"downloadPath", download.downloadPath);
  written &= Write(kDownload, L"isDetele", BoolToText(download.isDetele));
  written &= Write(kDownload, L"isSpeedLimit", BoolToText(download.isSpeedLimit));
  written &= Write(kDownload, L"isUploadLimit", BoolToText(download.isUploadLimit));
  written &= Write(kDownload, L"speedLimit", std::to_wstring(download.speedLimit));
  written &= Write(kUpdate, L"updateAction", std::to_wstring(update.updateAction));
  return written;
}

void SettingStore::LoadAccount() {
  std::lock_guard<std::mutex> writer(writer_lock_);
  AccountSetting account = Account();
  // A missing key gives the text "failed" as the user name.
  account.userName = Read(kAccount, L"userName", L"failed");
  const std::wstring stored = Read(kAccount, L"passWord", L"failed");
  // The two reads differ only when the key is missing ("failed" against ""). So present is true
  // exactly when the file holds passWord, even one whose value is "failed".
  const bool present = stored == Read(kAccount, L"passWord", L"");
  bool in_clear = false;
  if (auto opened = UnprotectText(stored)) {
    account.passWord = *opened;
  } else {
    account.passWord = stored;
    // A value that does not open, is not empty and does not look protected is taken as a
    // clear-text password, which SaveAccount then rewrites protected.
    in_clear = present && !stored.empty() && !LooksProtected(stored);
  }
  account.isRemeberMe = Read(kAccount, L"isRemeberMe", L"false") == L"true";
  account.isAutoLogin = Read(kAccount, L"isAutoLogin", L"false") == L"true";
  // The copy and the flag change together under the exclusive lock.
  std::unique_lock<std::shared_mutex> data(data_lock_);
  account_ = std::move(account);
  password_in_clear_ = in_clear;
}

void SettingStore::LoadBasic() {
  std::lock_guard<std::mutex> writer(writer_lock_);
  BasicSetting basic = Basic();
  // The fallback "failed" matches no option, so a missing or unknown value keeps the current
  // choice. runGame accepts only 0 and 2.
  basic.cliclCloseButton =
      Choice(Read(kBasic, L"cliclCloseButton", L"failed"), {1, 2}, basic.cliclCloseButton);
  basic.runGame = Choice(Read(kBasic, L"runGame", L"failed"), {0, 2}, basic.runGame);
  // Anything other than "false", including a missing key, turns auto-run on.
  basic.isAutoRun = Read(kBasic, L"isAutoRun", L"true") != L"false";
  std::unique_lock<std::shared_mutex> data(data_lock_);
  basic_ = basic;
}

void SettingStore::LoadDownload() {
  std::lock_guard<std::mutex> writer(writer_lock_);
  DownloadSetting download = Download();
  download.downloadPath = Read(kDownload, L"downloadPath", L"");
  // DefaultDownloadPath never returns empty (without a stored path it ends in the folder name), so
  // back() below always has a character.
  if (download.downloadPath.empty()) download.downloadPath = DefaultDownloadPath();
  // Either separator counts; "D:\\games" becomes "D:\\games\\".
  if (download.downloadPath.back() != L'\\' && download.downloadPath.back() != L'/')
    download.downloadPath += L'\\';
  download.installPath = Read(kDownload, L"installPath", L"");
  download.speedLimit = ToInt(Read(kDownload, L"speedLimit", L"0"));
  download.uploadLimit = ToInt(Read(kDownload, L"uploadLimit", L"0"));
  // Missing flags read as on, while isDetele is on only when it says "true".
  download.isSpeedLimit = Read(kDownload, L"isSpeedLimit", L"true") == L"true";
  download.isUploadLimit = Read(kDownload, L"isUploadLimit", L"true") == L"true";
  download.isDetele = Read(kDownload, L"isDetele", L"failed") == L"true";
  // The fallback "true" is no option number, so a missing mode keeps the current one.
  download.downloadMode =
      Choice(Read(kDownload, L"downloadMode", L"true"), {0, 1, 2}, download.downloadMode);
  std::unique_lock<std::shared_mutex> data(data_lock_);
  download_ = std::move(download);
}

void SettingStore::LoadUpdate() {
  std::lock_guard<std::mutex> writer(writer_lock_);
  UpdateSetting update = Update();
  update.updateAction =
      Choice(Read(kUpdate, L"updateAction", L"failed"), {0, 1, 2}, update.updateAction);
  std::unique_lock<std::shared_mutex> data(data_lock_);
  update_ = update;
}

void SettingStore::SaveAccount(const AccountSetting& account) {
  std::lock_guard<std::mutex> writer(writer_lock_);
  const AccountSetting current = Account();
  bool in_clear;
  {
    std::shared_lock<std::shared_mutex> data(data_lock_);
    in_clear = password_in_clear_;
  }
  // A key is written only when it differs from the stored copy. Write failures are not reported,
  // and the copy is replaced afterwards anyway.
  if (account.isAutoLogin != current.isAutoLogin)
    Write(kAccount, L"isAutoLogin", BoolToText(account.isAutoLogin));
  if (account.userName != current.userName) Write(kAccount, L"userName", account.userName);
  // A password that an older file holds in the clear is protected at the first save.
  if (account.passWord != current.passWord || in_clear) {
    // in_clear stays set after a failed write, so the next save tries again.
    if (WritePassword(account.passWord)) in_clear = false;
  }
  if (account.isRemeberMe != current.isRemeberMe)
    Write(kAccount, L"isRemeberMe", BoolToText(account.isRemeberMe));
  std::unique_lock<std::shared_mutex> data(data_lock_);
  account_ = account;
  password_in_clear_ = in_clear;
}

void SettingStore::SaveBasic(const BasicSetting& basic) {
  std::lock_guard<std::mutex> writer(writer_lock_);
  const BasicSetting current = Basic();
  // Same pattern as SaveAccount: changed keys only, then the copy.
  if (basic.cliclCloseButton != current.cliclCloseButton)
    Write(kBasic, L"cliclCloseButton", std::to_wstring(basic.cliclCloseButton));
  if (basic.runGame != current.runGame) Write(kBasic, L"runGame", std::to_wstring(basic.runGame));
  if (basic.isAutoRun != current.isAutoRun)
    Write(kBasic, L"isAutoRun", BoolToText(basic.isAutoRun));
  std::unique_lock<std::shared_mutex> data(data_lock_);
  basic_ = basic;
}

void SettingStore::SaveDownload(const DownloadSetting& download) {
  std::lock_guard<std::mutex> writer(writer_lock_);
  const DownloadSetting current = Download();
  // Each differing field is written on its own, then the whole copy is replaced.
  if (download.downloadPath != current.downloadPath)
    Write(kDownload, L"downloadPath", download.downloadPath);
  if (download.installPath != current.installPath)
    Write(kDownload, L"installPath", download.installPath);
  if (download.isDetele != current.isDetele)
    Write(kDownload, L"isDetele", BoolToText(download.isDetele));
  if (download.isSpeedLimit != current.isSpeedLimit)
    Write(kDownload, L"isSpeedLimit", BoolToText(download.isSpeedLimit));
  if (download.isUploadLimit != current.isUploadLimit)
    Write(kDownload, L"isUploadLimit", BoolToText(download.isUploadLimit));
  if (download.downloadMode != current.downloadMode)
    Write(kDownload, L"downloadMode", std::to_wstring(download.downloadMode));
  if (download.speedLimit != current.speedLimit)
    Write(kDownload, L"speedLimit", std::to_wstring(download.speedLimit));
  if (download.uploadLimit != current.uploadLimit)
    Write(kDownload, L"uploadLimit", std::to_wstring(download.uploadLimit));
  std::unique_lock<std::shared_mutex> data(data_lock_);
  download_ = download;
}

void SettingStore::SaveUpdate(const UpdateSetting& update) {
  std::lock_guard<std::mutex> writer(writer_lock_);
  // Update() takes data_lock_ shared, so it is read before the exclusive lock below is taken.
  if (update.updateAction != Update().updateAction)
    Write(kUpdate, L"updateAction", std::to_wstring(update.updateAction));
  std::unique_lock<std::shared_mutex> data(data_lock_);
  update_ = update;
}

AccountSetting SettingStore::Account() const {
  // A copy made under the shared lock, so the caller gets the section whole even while a save
  // swaps it.
  std::shared_lock<std::shared_mutex> data(data_lock_);
  return account_;
}

BasicSetting SettingStore::Basic() const {
  std::shared_lock<std::shared_mutex> data(data_lock_);
  return basic_;
}

DownloadSetting SettingStore::Download() const {
  std::shared_lock<std::shared_mutex> data(data_lock_);
  return download_;
}

UpdateSetting SettingStore::Update() const {
  std::shared_lock<std::shared_mutex> data(data_lock_);
  return update_;
}

}  // namespace foundation
