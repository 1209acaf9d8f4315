/*
 * Installs a demo package in two steps. PlanInstall checks the target, every listed file and the
 * registry location and fills an InstallPlan without touching the disk. CarryOut then creates the
 * target folder, copies the files and writes the registry values. PlanLocation is shared with the
 * uninstaller, which uses it to rebuild the same root, key and value name from the record.
 */
#include "tools/demo-setup/setup_install.h"

#include <algorithm>
#include <cwctype>

#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace demo_setup {
namespace fs = std::filesystem;
namespace {

constexpr wchar_t kUninstallKey[] = L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool IsAbsoluteWindowsPath(const std::wstring& path) {
  // Accepts "C:\" or "C:/" followed by anything. "C:" alone and "C:game" fail the length or
  // third-character test.
  return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' &&
         (path[2] == L'\\' || path[2] == L'/');
}

// A relative Windows path as a relative host path.
fs::path HostRelative(std::wstring relative) {
  // "data\.\payload.bin" becomes "data/payload.bin".
  std::replace(relative.begin(), relative.end(), L'\\', L'/');
  return fs::path(foundation::WideToUtf8(relative)).lexically_normal();
}

// Always yields at least one part: empty text gives one empty part, and "a,,b" keeps an empty
// middle part. At the last part comma is npos, so substr takes the rest.
std::vector<std::wstring> SplitAtCommas(const std::wstring& text) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(L',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::wstring::npos) return parts;
    start = comma + 1;
  }
}

// Compares whole path components after weakly_canonical has resolved links in the parts that
// exist. The result is true only when folder is a proper prefix: /g/x/a is inside /g/x, while /g/x
// itself and /g/xy/a are not.
bool IsInside(const fs::path& path, const fs::path& folder) {
  std::error_code ignored;
  const fs::path resolved = fs::weakly_canonical(path, ignored);
  const fs::path base = fs::weakly_canonical(folder, ignored);
  auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  return mismatch.first == base.end() && mismatch.second != resolved.end();
}

bool EndsWithExe(const fs::path& path) {
  // Compared in lower case, so "GAME.EXE" counts.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".exe";
}

bool WriteString(win::HKEY root, const std::wstring& key, const std::wstring& name,
                 const std::wstring& text) {
  win::HKEY opened = nullptr;
  // Creates the key if it is absent.
  if (win::RegCreateKeyExW(root, key.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                           win::KEY_WRITE, nullptr, &opened, nullptr) != win::ERROR_SUCCESS)
    return false;
  const win::LONG result = win::RegSetValueExW(
      opened, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
      static_cast<win::DWORD>((text.size() + 1) * sizeof(wchar_t)));
  win::RegCloseKey(opened);
  return result == win::ERROR_SUCCESS;
}

}  // namespace

bool PlanLocation(const SetupIni& ini, InstallPlan& plan, std::string& error) {
  // Type 0 needs exactly three parts and a non-empty key; an empty value name is allowed. An
  // unknown root name gives nullptr, and HKEY_USERS is refused.
  if (ini.location_type == kLocationRegistryValue) {
    const std::vector<std::wstring> parts = SplitAtCommas(ini.location);
    if (parts.size() != 3 || parts[1].empty()) {
      error = "Location must be <root>,<key>,<value name>";
      return false;
    }
    plan.root = foundation::RegistryRootFromName(parts[0]);
    if (plan.root == nullptr || plan.root == win::HKEY_USERS) {
      error = "Location names no writable registry root";
      return false;
    }
    plan.key = parts[1];
    plan.value_name = parts[2];
    return true;
  }
  if (ini.location_type == kLocationUninstallKey) {
    if (!foundation::IsSafeFolderName(ini.location)) {
      error = "Location must be one Uninstall key name";
      return false;
    }
    // Type 1 fixes the root and value name. The non-empty display_name set here is what later
    // makes RemoveLocation delete the whole key.
    plan.root = win::HKEY_LOCAL_MACHINE;
    plan.key = kUninstallKey + ini.location;
    plan.value_name = L"InstallLocation";
    plan.display_name = ini.name;
    return true;
  }
  error = "LocationType must be 0 or 1";
  return false;
}

std::optional<InstallPlan> PlanInstall(const fs::path& package_folder, const SetupIni& ini,
                                       std::string& error) {
  InstallPlan plan;
  if (!IsAbsoluteWindowsPath(ini.target)) {
    error = "Target must be an absolute Windows path";
    return std::nullopt;
  }
  plan.target = ini.target;
  // "C:\Games\X" becomes "C:\Games\X\", the form that is mapped to the host and written to the
  // registry.
  if (plan.target.back() != L'\\' && plan.target.back() != L'/') plan.target += L'\\';
  const std::optional<fs::path> host = win::ToHostPath(plan.target);
  if (!host) {
    error = "Target is on no mapped drive";
    return std::nullopt;
  }
  plan.target_host = *host;

  if (ini.files.empty()) {
    error = "the [Files] section lists no file";
    return std::nullopt;
  }
  // Any bad file stops the whole plan, so a partly wrong ini copies nothing.
  for (const std::wstring& file : ini.files) {
    const std::string shown = foundation::WideToUtf8(file);
    if (!foundation::IsSafeRelativePath(file)) {
      error = "file \"" + shown + "\" is not a relative path inside the package";
      return std::nullopt;
    }
    const fs::path relative = HostRelative(file);
    const fs::path source = package_folder / relative;
    std::error_code status_error;
    if (!fs::is_regular_file(source, status_error)) {
      error = "file \"" + shown + "\" is missing from the package";
      return std::nullopt;
    }
    // The destination keeps the file's relative layout under target_host.
    plan.copies.emplace_back(source, plan.target_host / relative);
  }
  if (!PlanLocation(ini, plan, error)) return std::nullopt;
  return plan;
}

bool CarryOut(const InstallPlan& plan, std::string& error) {
  std::error_code failure;
  fs::create_directories(plan.target_host, failure);
  // The is_directory test also refuses a target that exists but is not a folder.
  if (failure || !fs::is_directory(plan.target_host)) {
    error = "cannot create the target folder: " + failure.message();
    return false;
  }
  for (const auto& [source, destination] : plan.copies) {
    // Checked before creating the parent folders so none are made through a link leading out.
    // Checked again after, when weakly_canonical can resolve the newly existing parents.
    if (!IsInside(destination, plan.target_host)) {
      error = "refused to write " + destination.string() + " outside the target folder";
      return false;
    }
    fs::create_directories(destination.parent_path(), failure);
    if (!failure && !IsInside(destination, plan.target_host)) {
      error = "refused to write " + destination.string() + " outside the target folder";
      return false;
    }
    // overwrite_existing lets a repeated install replace earlier copies.
    if (!failure) fs::copy_file(source, destination, fs::copy_options::overwrite_existing, failure);
    if (!failure) {
      // replace sets exactly these bits: 0755 for .exe files, 0644 for the rest.
      const fs::perms mode = EndsWithExe(destination) ? fs::perms(0755) : fs::perms(0644);
      fs::permissions(destination, mode, fs::perm_options::replace, failure);
    }
    // A failure in the parent creation, the copy or the mode change is reported under the source
    // file's name. Copies already made stay in place.
    if (failure) {
      error = "cannot copy " + source.filename().string() + ": " + failure.message();
      return false;
    }
  }
  // The registry is written only after every copy has succeeded. The value is the Windows target,
  // with its trailing backslash.
  if (!WriteString(plan.root, plan.key, plan.value_name, plan.target)) {
    error = "cannot write the registry value";
    return false;
  }
  if (!plan.display_name.empty() &&
      !WriteString(plan.root, plan.key, L"DisplayName", plan.display_name)) {
    error = "cannot write the registry value";
    return false;
  }
  return true;
}

}  // namespace demo_setup
