/*
 * Sets up and runs the uninstaller that setup leaves in the target folder. WriteUninstaller copies
 * the setup program there under kUninstallerName and writes a record: the ini with the normalised
 * target, plus an [Uninstall] MadeFolder flag. When run, Uninstall reads that record and checks
 * that it names its own folder. It rebuilds the location with PlanLocation and removes the
 * registry record first, then either the whole folder or only the listed files with the record and
 * program.
 */
#include "tools/demo-setup/setup_uninstall.h"

#include <fstream>

#include "foundation/relative_path_check.h"
#include "foundation/text_conversions.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"
#include "platform/win/private_profile.h"
#include "platform/win/registry.h"

namespace demo_setup {
namespace fs = std::filesystem;
namespace {

constexpr wchar_t kUninstall[] = L"Uninstall";

// The same conversion setup used for destinations, so the same relative path is found again.
fs::path InstalledRelativePath(std::wstring relative) {
  for (wchar_t& c : relative)
    if (c == L'\\') c = L'/';
  return fs::path(foundation::WideToUtf8(relative)).lexically_normal();
}

// Removes the registry record of the install when it still names this folder.
bool RemoveLocation(const InstallPlan& plan) {
  // An Uninstall key is deleted whole; a key that is already gone counts as removed.
  if (!plan.display_name.empty()) {
    const long result = win::RegDeleteTreeW(plan.root, plan.key.c_str());
    return result == win::ERROR_SUCCESS || result == win::ERROR_FILE_NOT_FOUND;
  }
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(plan.root, plan.key.c_str(), 0, win::KEY_READ | win::KEY_SET_VALUE, &key) !=
      win::ERROR_SUCCESS)
    return true;  // nothing recorded any more
  std::wstring value(1024, L'\0');
  // The size goes in and comes back in bytes.
  win::DWORD size = static_cast<win::DWORD>(value.size() * sizeof(wchar_t));
  win::DWORD type = 0;
  bool removed = true;
  if (win::RegQueryValueExW(key, plan.value_name.c_str(), nullptr, &type, reinterpret_cast<win::BYTE*>(value.data()),
                            &size) == win::ERROR_SUCCESS) {
    // Cut at the first NUL or the reported size, whichever comes first.
    value.resize(std::min<std::size_t>(value.find(L'\0'), size / sizeof(wchar_t)));
    // Another install's record (a folder elsewhere) is left alone.
    if (win::FoldCase(value) == win::FoldCase(plan.target))
      removed = win::RegDeleteValueW(key, plan.value_name.c_str()) == win::ERROR_SUCCESS;
  }
  win::RegCloseKey(key);
  // A missing value, or one naming another folder, still counts as removed.
  return removed;
}

// Removes `path` (a file or link, never followed) and the folders it leaves empty up to and
// including `top`.
void RemoveWithEmptyParents(const fs::path& path, const fs::path& top) {
  std::error_code ignored;
  fs::remove(path, ignored);
  // Walks upward while the folder path is no shorter than top. It stops at the first folder that
  // is not empty or cannot be removed, and right after removing top. With top /g/x and path
  // /g/x/data/a.bin, it removes the file, then /g/x/data if empty, then /g/x if empty.
  for (fs::path folder = path.parent_path(); folder.string().size() >= top.string().size();
       folder = folder.parent_path()) {
    if (!fs::is_empty(folder, ignored) || ignored || !fs::remove(folder, ignored)) break;
    if (folder == top) break;
  }
}

}  // namespace

bool IsUninstaller(const fs::path& program) {
  // Letter case is folded, so names that differ only in case count as the uninstaller.
  return win::FoldCase(foundation::Utf8ToWide(program.filename().string())) ==
         win::FoldCase(foundation::Utf8ToWide(kUninstallerName));
}

bool RecordSaysFolderWasMade(const fs::path& folder) {
  const std::wstring record = win::ToWindowsPath(folder / kUninstallRecordName);
  // A missing record or key reads as 0, giving false.
  return win::GetPrivateProfileInt(kUninstall, L"MadeFolder", 0, record.c_str()) == 1;
}

bool WriteUninstaller(const InstallPlan& plan, const SetupIni& ini, bool made_target, const fs::path& setup_program,
                      std::string& error) {
  const fs::path program = plan.target_host / kUninstallerName;
  const fs::path record = plan.target_host / kUninstallRecordName;
  std::error_code failure;
  // Whatever is there under these names (a link among them) is replaced, never followed.
  fs::remove(program, failure);
  // Errors from these removals are cleared; only the copy and the writes count.
  fs::remove(record, failure);
  failure.clear();
  fs::copy_file(setup_program, program, failure);
  if (!failure) fs::permissions(program, fs::perms(0755), fs::perm_options::replace, failure);
  SetupIni written = ini;
  // The record keeps plan.target, with its trailing separator added, in place of the ini's own
  // form.
  written.target = plan.target;
  if (failure || !WriteSetupIni(record, written)) {
    error = "cannot write the uninstaller: " + failure.message();
    return false;
  }
  // Appended after WriteSetupIni has truncated and written the file, so the record holds both
  // sections.
  std::ofstream out(record, std::ios::binary | std::ios::app);
  out << "[Uninstall]\r\nMadeFolder=" << (made_target ? 1 : 0) << "\r\n";
  if (!out.flush()) {
    error = "cannot write the uninstaller's record";
    return false;
  }
  return true;
}

bool Uninstall(const fs::path& folder, std::string& error) {
  const std::optional<SetupIni> ini = ReadSetupIni(win::ToWindowsPath(folder / kUninstallRecordName));
  if (!ini) {
    error = std::string(kUninstallRecordName) + " is missing beside the uninstaller";
    return false;
  }
  InstallPlan plan;
  plan.target = ini->target;
  const std::optional<fs::path> target = win::ToHostPath(ini->target);
  std::error_code ignored;
  // Both sides are canonicalised, so a link or trailing separator does not break a true match. A
  // record that names a different folder is refused before anything is removed.
  if (!target || fs::weakly_canonical(*target, ignored) != fs::weakly_canonical(folder, ignored)) {
    error = "the record names another folder than the uninstaller's own";
    return false;
  }
  if (!PlanLocation(*ini, plan, error)) return false;
  // Read now, because the record itself is deleted below.
  const bool made_folder = RecordSaysFolderWasMade(folder);
  // The registry goes first; if that fails, no file has been touched.
  if (!RemoveLocation(plan)) {
    error = "cannot remove the registry record";
    return false;
  }
  if (made_folder) {
    // Errors are ignored here and checked at the end through the folder's existence.
    fs::remove_all(folder, ignored);
  } else {
    // Entries that fail the relative-path check are skipped rather than failing the uninstall.
    for (const std::wstring& file : ini->files)
      if (foundation::IsSafeRelativePath(file)) RemoveWithEmptyParents(folder / InstalledRelativePath(file), folder);
    RemoveWithEmptyParents(folder / kUninstallRecordName, folder);
    RemoveWithEmptyParents(folder / kUninstallerName, folder);
  }
  // Only a folder the install made is checked for leftovers.
  if (made_folder && fs::exists(folder, ignored)) {
    error = "the folder " + folder.string() + " could not be removed whole";
    return false;
  }
  return true;
}

}  // namespace demo_setup
