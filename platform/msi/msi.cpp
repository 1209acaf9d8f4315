/*
 * Installs a Windows Installer package into a game's folder and removes it again, behind the Msi*
 * call interface. MsiInstallGameProductW opens and parses the package, has PlanInstall check it
 * and refuses what another installation holds. CarryOut then extracts the cabinets into a staging
 * folder, moves the files into place, and writes registry values and desktop entries;
 * WriteProductRecord keeps a record under the product code. A Session made for each installation
 * copies the UI handler and keeps what it wrote, so a failure or cancellation takes it back.
 * MsiConfigureProductW reads that record to remove the files, entries and values.
 */
#include "platform/msi/msi.h"

#include <libgcab.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/msi/install_plan.h"
#include "platform/msi/package_tables.h"
#include "platform/msi/product_records.h"
#include "platform/unrar/confined_folder.h"
#include "platform/win/code_page.h"
#include "platform/win/command_line.h"
#include "platform/win/desktop_entry_text.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace msi {
namespace fs = std::filesystem;
namespace {

// Process-wide UI settings, changed by the MsiSet* calls and read under `mutex` by each Session as
// it starts.
struct UiState {
  std::mutex mutex;
  int internal_level = INSTALLUILEVEL_DEFAULT;
  INSTALLUI_HANDLERW handler = nullptr;
  UINT filter = 0;
  void* context = nullptr;
};

UiState& Ui() {
  static UiState state;
  return state;
}

std::string Utf8(const std::wstring& text) { return win::EncodeCodePage(win::kCodePageUtf8, text); }

// One installation: its messages to the handler and what it has written, to take back.
class Session {
 public:
  // Copying the handler here keeps a later MsiSetExternalUIW call from reaching an installation
  // already under way.
  Session() {
    std::lock_guard lock(Ui().mutex);
    handler_ = Ui().handler;
    filter_ = Ui().filter;
    context_ = Ui().context;
  }

  // The handler's answer; 0 when no handler takes the message.
  int Send(UINT type, const std::wstring& text) {
    // The message type sits in the top byte, and its bit must be set in the filter: a type of
    // 0x05000000 is sent only when filter_ has bit 5 set.
    if (handler_ == nullptr || !(filter_ & (1u << (type >> 24)))) return 0;
    const int answer = handler_(context_, type, text.c_str());
    // A cancel answer to an error, fatal-exit or warning message does not stop the installation. A
    // cancel answer to any other message is kept for the next cancelled() check.
    if (answer == IDCANCEL && type != INSTALLMESSAGE_ERROR && type != INSTALLMESSAGE_FATALEXIT &&
        type != INSTALLMESSAGE_WARNING)
      cancelled_ = true;
    return answer;
  }
  void ActionStart(const std::wstring& action, const std::wstring& description) {
    Send(INSTALLMESSAGE_ACTIONSTART, L"Action 00:00:00: " + action + L". " + description);
  }
  void Progress(const std::wstring& fields) { Send(INSTALLMESSAGE_PROGRESS, fields); }
  bool cancelled() const { return cancelled_; }

  // The text is sent first, then what was written is taken back.
  UINT Fail(const std::wstring& text) {
    Send(INSTALLMESSAGE_ERROR, text);
    Rollback();
    return ERROR_INSTALL_FAILURE;
  }
  UINT Cancel() {
    Rollback();
    return ERROR_INSTALL_USEREXIT;
  }

  // Set by CarryOut; on rollback the folders it created are removed through it.
  std::unique_ptr<unrar::ConfinedFolder> folder;
  struct WrittenValue {
    win::HKEY root;
    std::wstring key;
    std::wstring name;
  };
  // Only values actually set, not key-only rows; rollback deletes these values.
  std::vector<WrittenValue> values;
  std::vector<fs::path> shortcut_files;
  fs::path staging;

  // Also called on success once every file is moved; removal errors are ignored.
  void RemoveStaging() {
    std::error_code ignored;
    if (!staging.empty()) fs::remove_all(staging, ignored);
  }

 private:
  // Undoes in this order: staging folder, desktop entries, registry values, then the folders the
  // ConfinedFolder created.
  void Rollback() {
    RemoveStaging();
    for (const fs::path& file : shortcut_files) ::unlink(file.c_str());
    for (const WrittenValue& value : values) {
      win::HKEY key = nullptr;
      if (win::RegOpenKeyExW(value.root, value.key.c_str(), 0, win::KEY_SET_VALUE, &key) == win::ERROR_SUCCESS) {
        win::RegDeleteValueW(key, value.name.c_str());
        win::RegCloseKey(key);
      }
    }
    if (folder) folder->RemoveCreated();
  }

  INSTALLUI_HANDLERW handler_ = nullptr;
  UINT filter_ = 0;
  void* context_ = nullptr;
  bool cancelled_ = false;
};

// Any number but 0 and 2 maps to HKEY_CURRENT_USER; RootNumber maps the three roots back.
win::HKEY RootKey(int root) {
  switch (root) {
    case 0: return win::HKEY_CLASSES_ROOT;
    case 2: return win::HKEY_LOCAL_MACHINE;
    default: return win::HKEY_CURRENT_USER;
  }
}

// The desktop entry that stands for a shortcut; none without a desktop folder.
std::optional<fs::path> ShortcutFile(const PlannedShortcut& shortcut) {
  // The entry is the shortcut's plain name plus ".desktop" in the host's desktop folder.
  const std::optional<fs::path> desktop = win::ToHostPath(win::SHGetFolderPath(win::CSIDL_DESKTOPDIRECTORY));
  if (!desktop) return std::nullopt;
  return *desktop / (Utf8(shortcut.name) + ".desktop");
}

// Extracts one cabinet's files into the staging folder under numbered names.
struct CabinetFiles {
  const InstallPlan* plan;
  std::map<std::string, std::size_t> index;  // File key -> index in plan->files
  // One flag per planned file, set when some cabinet extracts it.
  std::vector<bool> staged;
};

// The gcab filter: a file outside this cabinet's sequence range is skipped. One in range is
// written as "f<index>", so its staged name comes from the plan and not from the cabinet.
gboolean PickFile(GCabFile* file, gpointer data) {
  auto* files = static_cast<CabinetFiles*>(data);
  const auto it = files->index.find(gcab_file_get_name(file));
  if (it == files->index.end()) return FALSE;
  gcab_file_set_extract_name(file, ("f" + std::to_string(it->second)).c_str());
  files->staged[it->second] = true;
  return TRUE;
}

UINT CarryOut(Session& session, const PackageTables& tables, const InstallPlan& plan,
              const fs::path& package_folder) {
  // PlanInstall refused any root without a host path, so this dereference holds.
  const fs::path root = *win::ToHostPath(plan.root);
  session.folder = std::make_unique<unrar::ConfinedFolder>(root);
  if (!session.folder->ok())
    return session.Fail(L"无法创建安装目录 " + plan.root + L"：" + win::DecodeCodePage(win::kCodePageUtf8, session.folder->error()));
  // One tick per byte of file data, one per registry row and per shortcut, and one for the end.
  // Example: 300 bytes of files, 2 rows and 1 shortcut give 304 ticks.
  const std::uint64_t ticks = plan.total_bytes + plan.registry.size() + plan.shortcuts.size() + 1;
  // Later "1: 2 2: n" messages each add n ticks toward this total.
  session.Progress(L"1: 0 2: " + std::to_wstring(ticks) + L" 3: 0 4: 0");
  if (session.cancelled()) return session.Cancel();

  // Files, cabinet by cabinet, through a staging folder inside the root.
  session.ActionStart(L"InstallFiles", L"Copying new files");
  // Named by process id and placed inside the root.
  session.staging = root / (".install-" + std::to_string(::getpid()));
  std::error_code error;
  fs::create_directories(session.staging, error);
  if (error) return session.Fail(L"无法写入安装目录 " + plan.root + L"：" + win::DecodeCodePage(win::kCodePageUtf8, error.message()));
  CabinetFiles files{&plan, {}, std::vector<bool>(plan.files.size(), false)};
  int previous_last = 0;
  // Each cabinet takes the files above the previous cabinet's LastSequence and up to its own,
  // relying on PlanInstall's sort. Example: LastSequence 10 then 25 gives sequences 1–10, then
  // 11–25.
  for (const PlannedCabinet& cabinet : plan.cabinets) {
    files.index.clear();
    for (std::size_t i = 0; i < plan.files.size(); ++i)
      if (plan.files[i].sequence > previous_last && plan.files[i].sequence <= cabinet.last_sequence)
        files.index[plan.files[i].key] = i;
    previous_last = cabinet.last_sequence;
    GInputStream* stream = nullptr;
    if (cabinet.embedded) {
      stream = tables.Stream(cabinet.name);
    } else {
      // PlanInstall made an external cabinet's name one plain component, so this path stays in the
      // package's folder.
      GFile* file = g_file_new_for_path((package_folder / cabinet.name).c_str());
      stream = G_INPUT_STREAM(g_file_read(file, nullptr, nullptr));
      g_object_unref(file);
    }
    // A missing stream or an unreadable file fails the installation before gcab is called.
    if (stream == nullptr) return session.Fail(L"找不到安装包的压缩包 " + win::DecodeCodePage(win::kCodePageUtf8, cabinet.name) + L"。");
    GCabCabinet* cab = gcab_cabinet_new();
    GError* failure = nullptr;
    GFile* staging = g_file_new_for_path(session.staging.c_str());
    // Extraction runs only if loading succeeded; whichever step failed leaves its message for the
    // failure text.
    const bool extracted = gcab_cabinet_load(cab, stream, nullptr, &failure) &&
                           gcab_cabinet_extract(cab, staging, PickFile, nullptr, &files, nullptr, &failure);
    const std::wstring reason = failure != nullptr ? win::DecodeCodePage(win::kCodePageUtf8, failure->message) : L"";
    if (failure != nullptr) g_error_free(failure);
    g_object_unref(staging);
    g_object_unref(cab);
    g_object_unref(stream);
    if (!extracted)
      return session.Fail(L"安装包的压缩包 " + win::DecodeCodePage(win::kCodePageUtf8, cabinet.name) + L" 已损坏或无法写出：" + reason);
  }
  // With every cabinet done, a planned file that none of them staged fails the installation.
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const PlannedFile& file = plan.files[i];
    if (!files.staged[i]) return session.Fail(L"安装包的压缩包中缺少文件 " + file.windows_path + L"。");
    session.Send(INSTALLMESSAGE_ACTIONDATA, L"File: " + file.windows_path);
    // The file is moved by its components below the root; its staged name is its index in the
    // plan.
    if (!session.folder->MoveInto(file.parts, session.staging / ("f" + std::to_string(i))))
      return session.Fail(L"无法写入文件 " + file.windows_path + L"：" + win::DecodeCodePage(win::kCodePageUtf8, session.folder->error()));
    // Programs stay startable: ".exe" files get the executable bits, as on a Windows disk.
    const std::string& last = file.parts.back();
    // A name longer than ".exe" that ends in it in any case, such as "Game.EXE".
    if (last.size() > 4 && strcasecmp(last.c_str() + last.size() - 4, ".exe") == 0) {
      fs::path placed = root;
      for (const std::string& part : file.parts) placed /= part;
      ::chmod(placed.c_str(), 0755);
    }
    session.Progress(L"1: 2 2: " + std::to_wstring(file.size));
    if (session.cancelled()) return session.Cancel();
  }
  // Removed as soon as every file is moved; registry values and shortcuts follow.
  session.RemoveStaging();

  session.ActionStart(L"WriteRegistryValues", L"Writing system registry values");
  for (const PlannedRegistryValue& value : plan.registry) {
    win::HKEY key = nullptr;
    // The key is created even for a key-only row, and a failure to create it stops the
    // installation.
    if (win::RegCreateKeyExW(RootKey(value.root), value.key.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS,
                             nullptr, &key, nullptr) != win::ERROR_SUCCESS)
      return session.Fail(L"无法写入注册表项 " + value.key + L"。");
    long result = win::ERROR_SUCCESS;
    if (!value.key_only) {
      if (value.type == win::REG_DWORD) {
        result = win::RegSetValueExW(key, value.name.c_str(), 0, win::REG_DWORD,
                                     reinterpret_cast<const win::BYTE*>(&value.number), sizeof value.number);
      } else {
        // The byte count includes the terminating null: "abc" takes (3 + 1) * sizeof(wchar_t)
        // bytes.
        result = win::RegSetValueExW(key, value.name.c_str(), 0, value.type,
                                     reinterpret_cast<const win::BYTE*>(value.text.c_str()),
                                     static_cast<win::DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
      }
      // Recorded before the result is checked, so the rollback that a failed set starts also
      // covers this value.
      session.values.push_back({RootKey(value.root), value.key, value.name});
    }
    win::RegCloseKey(key);
    if (result != win::ERROR_SUCCESS) return session.Fail(L"无法写入注册表值 " + value.key + L"\\" + value.name + L"。");
    session.Progress(L"1: 2 2: 1");
    if (session.cancelled()) return session.Cancel();
  }

  session.ActionStart(L"CreateShortcuts", L"Creating shortcuts");
  for (const PlannedShortcut& shortcut : plan.shortcuts) {
    const std::optional<fs::path> file_name = ShortcutFile(shortcut);
    // Without a desktop folder no shortcut is made, and the installation still goes on.
    if (!file_name) break;
    const fs::path& file = *file_name;
    // The Exec program is the host path when the target maps to one, else the Windows path in
    // UTF-8.
    const std::optional<fs::path> target = win::ToHostPath(shortcut.target);
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" +
                       win::EscapedEntryValue(Utf8(shortcut.name)) + "\n";
    // The program and each argument (split as Windows splits them) quoted on their own.
    std::string exec = win::ExecProgramArgument(target ? target->string() : Utf8(shortcut.target));
    for (const std::wstring& argument : win::SplitParameters(shortcut.arguments))
      exec += " " + win::QuotedExecArgument(Utf8(argument));
    text += "Exec=" + win::EscapedEntryValue(exec) + "\n";
    // Adds a Path line only when the working folder is set and maps to a host path.
    if (const auto folder = win::ToHostPath(shortcut.working_folder); folder && !shortcut.working_folder.empty())
      text += "Path=" + win::EscapedEntryValue(folder->string()) + "\n";
    text += "Terminal=false\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // The file joins the rollback list only once it is written.
    if (!out.flush()) return session.Fail(L"无法在桌面创建快捷方式 " + shortcut.name + L"。");
    session.shortcut_files.push_back(file);
    ::chmod(file.c_str(), 0755);
    session.Progress(L"1: 2 2: 1");
    if (session.cancelled()) return session.Cancel();
  }
  // The final tick counted in the total.
  session.Progress(L"1: 2 2: 1");
  return ERROR_SUCCESS;
}

// Each line ends with "\n", so an empty list gives "".
std::wstring Lines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return text;
}

int RootNumber(win::HKEY root) {
  return root == win::HKEY_CLASSES_ROOT ? 0 : root == win::HKEY_LOCAL_MACHINE ? 2 : 1;
}

// What a finished installation wrote, for its removal: the root, the files (Windows paths),
// the desktop entries (host paths), the registry values ("root\tkey\tname") and the game it
// was installed for, whose product code is recorded under that game too.
bool WriteProductRecord(const InstallPlan& plan, const Session& session, const std::wstring& game_id) {
  std::vector<std::wstring> files;
  for (const PlannedFile& file : plan.files) files.push_back(file.windows_path);
  std::vector<std::wstring> shortcuts;
  for (const fs::path& file : session.shortcut_files) shortcuts.push_back(win::DecodeCodePage(win::kCodePageUtf8, file.string()));
  std::vector<std::wstring> values;
  for (const auto& value : session.values)
    values.push_back(std::to_wstring(RootNumber(value.root)) + L"\t" + value.key + L"\t" + value.name);
  // The product code was made a plain name by PlanInstall, so this stays one key below
  // kProductsKey.
  const std::wstring key_name = kProductsKey + plan.product_code;
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExW(win::HKEY_CURRENT_USER, key_name.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != win::ERROR_SUCCESS)
    return false;
  bool written = true;
  // All six texts are attempted; `written` becomes false if any of them fails.
  for (const auto& [name, text] : {std::pair<const wchar_t*, std::wstring>{L"Root", plan.root},
                                   {L"Files", Lines(files)}, {L"Shortcuts", Lines(shortcuts)},
                                   {L"Values", Lines(values)}, {L"Game", game_id},
                                   {L"VendorKey", plan.vendor_key}})
    written &= WriteText(key, name, text);
  win::RegCloseKey(key);
  // The settings key is then marked as held by this game and product, which TakenFromAnother
  // checks in later installations.
  if (written && !plan.vendor_key.empty()) written = RecordVendorKeyOwner(plan.vendor_key, {game_id, plan.product_code});
  // Only a valid game id gets a record leading from the game to its product code.
  if (written && IsGameId(game_id)) {
    win::HKEY game_key = nullptr;
    written = win::RegCreateKeyExW(win::HKEY_CURRENT_USER, (kGameProductsKey + game_id).c_str(), 0, nullptr, 0,
                                   win::KEY_ALL_ACCESS, nullptr, &game_key, nullptr) == win::ERROR_SUCCESS;
    if (written) {
      written = WriteText(game_key, L"ProductCode", plan.product_code);
      win::RegCloseKey(game_key);
    }
  }
  // On failure the settings key's owner mark and the product record are removed; the caller's Fail
  // then takes back files, values and desktop entries.
  if (!written) {
    ReleaseVendorKey(plan.vendor_key, plan.product_code);
    win::RegDeleteTreeW(win::HKEY_CURRENT_USER, key_name.c_str());
  }
  return written;
}

// What the installation would take from another: a settings key or a desktop file that
// another installation holds, or a desktop file or uninstall entry that another program wrote.
// The refusal, or "".
std::wstring TakenFromAnother(const InstallPlan& plan, const std::wstring& game) {
  // The settings key is refused when its recorded owner is another installation; a key with no
  // recorded owner passes.
  if (!plan.vendor_key.empty())
    if (const auto owner = VendorKeyOwner(plan.vendor_key); owner && !IsSameInstallation(*owner, game, plan.product_code))
      return L"安装包要写入不属于本游戏的注册表项 HKCU\\" + plan.vendor_key + L"（它属于" +
             (owner->game.empty() ? L"另一个已安装的产品" : L"游戏 " + owner->game) + L"），已拒绝，未安装任何内容。";
  // An uninstall entry that another program wrote (one that a game's folder may be found by).
  if (!plan.uninstall_key.empty())
    if (const auto writer = KeyWriter(plan.uninstall_key); writer && !IsSameInstallation(*writer, game, plan.product_code))
      return L"安装包要写入不属于本游戏的注册表项 HKCU\\" + plan.uninstall_key + L"（它由别的程序写入），已拒绝，未安装任何内容。";
  // A desktop file already present (a dangling link counts, through symlink_status) passes only
  // when its recorded holder is this same installation.
  for (const PlannedShortcut& shortcut : plan.shortcuts) {
    const std::optional<fs::path> file = ShortcutFile(shortcut);
    std::error_code error;
    if (!file || !fs::exists(fs::symlink_status(*file, error))) continue;
    const auto holder = ShortcutHolder(file->string());
    if (holder && IsSameInstallation(*holder, game, plan.product_code)) continue;
    return L"安装包要在桌面创建的快捷方式 " + shortcut.name + L" 已存在，它" +
           (!holder ? L"不是本游戏的" : holder->game.empty() ? L"属于另一个已安装的产品" : L"属于游戏 " + holder->game) +
           L"，已拒绝，未安装任何内容。";
  }
  // An empty text means nothing conflicts.
  return L"";
}

}  // namespace

// Stores the level and returns the one before; INSTALLUILEVEL_NOCHANGE only reads it.
int MsiSetInternalUI(int level, void*) {
  std::lock_guard lock(Ui().mutex);
  const int previous = Ui().internal_level;
  if (level != INSTALLUILEVEL_NOCHANGE) Ui().internal_level = level;
  return previous;
}

// Replaces handler, filter and context together and returns the previous handler; Sessions already
// made keep the old ones.
INSTALLUI_HANDLERW MsiSetExternalUIW(INSTALLUI_HANDLERW handler, UINT filter, void* context) {
  std::lock_guard lock(Ui().mutex);
  const INSTALLUI_HANDLERW previous = Ui().handler;
  Ui().handler = handler;
  Ui().filter = filter;
  Ui().context = context;
  return previous;
}

// Without a game id, no per-game key is among the keys the package may write.
UINT MsiInstallProductW(const wchar_t* package_path, const wchar_t* command_line) {
  return MsiInstallGameProductW(package_path, command_line, L"");
}

UINT MsiInstallGameProductW(const wchar_t* package_path, const wchar_t* command_line, const wchar_t* game_id) {
  Session session;
  session.Send(INSTALLMESSAGE_COMMONDATA, L"1: 0 2: 2052 3: 936");
  const std::wstring package = package_path == nullptr ? L"" : package_path;
  const std::optional<fs::path> host = win::ToHostPath(package);
  std::error_code error;
  // The package must be an existing regular file on the host before its tables are read.
  if (!host || !fs::is_regular_file(*host, error)) {
    session.Send(INSTALLMESSAGE_ERROR, L"无法打开安装包 " + package + L"。请确认安装包存在并且可以访问。");
    return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
  }
  // A null command line parses as an empty one, giving no properties.
  const auto properties = ParsePropertyLine(command_line == nullptr ? L"" : command_line);
  if (!properties) {
    session.Send(INSTALLMESSAGE_ERROR, L"安装命令行无效：" + std::wstring(command_line));
    return ERROR_INVALID_COMMAND_LINE;
  }
  std::string reason;
  const std::unique_ptr<PackageTables> tables = PackageTables::Open(host->string(), reason);
  if (!tables) {
    session.Send(INSTALLMESSAGE_ERROR, L"无法读取安装包 " + package + L"，它不是有效的 Windows Installer 安装包或已损坏。");
    return ERROR_INSTALL_PACKAGE_INVALID;
  }
  session.ActionStart(L"InstallValidate", L"Validating install");
  std::wstring refusal;
  // Nothing has been written up to here, so the rollback in Fail finds nothing to undo.
  const std::optional<InstallPlan> plan = PlanInstall(*tables, *properties, game_id == nullptr ? L"" : game_id, refusal);
  if (!plan) return session.Fail(refusal);
  const std::wstring game = game_id == nullptr ? L"" : game_id;
  // The game's record from an earlier version is taken up first: a reinstall replaces it.
  InstalledProductOfGame(game);
  // A product code that another game's installation holds is not taken over: its removal
  // would take that game's files.
  if (const auto owner = RecordedGameOf(plan->product_code); owner && *owner != game)
    return session.Fail(L"安装包的产品代码 " + plan->product_code + L" 已属于另一个已安装的产品" +
                        (owner->empty() ? L"" : L"（游戏 " + *owner + L"）") + L"，已拒绝，未安装任何内容。");
  // Still before anything is written, so a conflict leaves the system as it was.
  if (const std::wstring refusal = TakenFromAnother(*plan, game); !refusal.empty()) return session.Fail(refusal);
  if (session.cancelled()) return session.Cancel();
  // External cabinets are looked up in the package's own folder.
  const UINT result = CarryOut(session, *tables, *plan, host->parent_path());
  if (result != ERROR_SUCCESS) return result;
  // Without the record, MsiConfigureProductW could not find the product, so a failed record undoes
  // the whole installation.
  if (!WriteProductRecord(*plan, session, game)) return session.Fail(L"无法记录安装的内容，安装已撤销。");
  return ERROR_SUCCESS;
}

// Only removal is done. Recorded files are deleted only when they lie inside the recorded root,
// and the folders they leave empty go with them, up to the root.
UINT MsiConfigureProductW(const wchar_t* product_code, int, int install_state) {
  if (install_state != INSTALLSTATE_ABSENT) return ERROR_CALL_NOT_IMPLEMENTED;
  const std::wstring code = product_code == nullptr ? L"" : product_code;
  // A code with "\" would name a key below the products key other than this product's own, so it
  // is refused.
  if (code.empty() || code.find(L'\\') != std::wstring::npos) return ERROR_UNKNOWN_PRODUCT;
  const std::wstring key_name = kProductsKey + code;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, key_name.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return ERROR_UNKNOWN_PRODUCT;
  const std::optional<std::wstring> root = ReadText(key, L"Root");
  const std::wstring files = ReadText(key, L"Files").value_or(L"");
  const std::wstring shortcuts = ReadText(key, L"Shortcuts").value_or(L"");
  const std::wstring values = ReadText(key, L"Values").value_or(L"");
  const std::wstring game = ReadText(key, L"Game").value_or(L"");
  const std::wstring vendor_key = ReadText(key, L"VendorKey").value_or(L"");
  win::RegCloseKey(key);
  const std::optional<fs::path> root_folder = root ? win::ToHostPath(*root) : std::nullopt;
  if (!root_folder) return ERROR_UNKNOWN_PRODUCT;
  // A trailing separator leaves no filename, and dropping it makes `top` the folder itself for the
  // comparisons below.
  fs::path top = root_folder->lexically_normal();
  if (!top.has_filename()) top = top.parent_path();
  // `path` is the installation folder or lies below it.
  const auto inside = [&](const fs::path& path) {
    // lexically_relative gives "" for paths it cannot relate and "." for `top` itself, which
    // counts as inside; a path that climbs out starts with "..".
    const fs::path relative = path.lexically_normal().lexically_relative(top);
    return !relative.empty() && *relative.begin() != "..";
  };

  std::error_code ec;
  for (const std::wstring& file : SplitLines(files)) {
    const std::optional<fs::path> host = win::ToHostPath(file);
    // The root itself is never removed as a file.
    if (!host || !inside(*host) || host->lexically_normal() == top) continue;  // never outside
    // Directories are skipped here; files and links are removed, a link to a folder included.
    if (fs::is_directory(fs::symlink_status(*host, ec))) continue;
    fs::remove(*host, ec);
    // The folders the file leaves empty, up to the installation folder.
    for (fs::path folder = host->lexically_normal().parent_path(); inside(folder); folder = folder.parent_path()) {
      std::error_code ignored;
      if (!fs::is_empty(folder, ignored) || ignored || !fs::remove(folder, ignored)) break;
      if (folder == top) break;
    }
  }
  // The record holds these as host paths in UTF-8.
  for (const std::wstring& shortcut : SplitLines(shortcuts)) ::unlink(Utf8(shortcut).c_str());
  // Each line is "root\tkey\tname", and one without two tabs is skipped. Example:
  // "1\tSoftware\A\B\tPath" deletes value Path of HKCU\Software\A\B.
  for (const std::wstring& line : SplitLines(values)) {
    const std::size_t first = line.find(L'\t');
    const std::size_t second = first == std::wstring::npos ? first : line.find(L'\t', first + 1);
    if (second == std::wstring::npos) continue;
    win::HKEY value_key = nullptr;
    if (win::RegOpenKeyExW(RootKey(std::stoi(line.substr(0, first))), line.substr(first + 1, second - first - 1).c_str(), 0,
                           win::KEY_SET_VALUE, &value_key) == win::ERROR_SUCCESS) {
      win::RegDeleteValueW(value_key, line.substr(second + 1).c_str());
      win::RegCloseKey(value_key);
    }
  }
  // The records that name the product go before the product's own record.
  if (IsGameId(game) && win::EqualIgnoringCase(RecordedProductOf(game), code))
    win::RegDeleteTreeW(win::HKEY_CURRENT_USER, (kGameProductsKey + game).c_str());
  // Next goes the settings key's owner mark for this code, and last the product record itself.
  ReleaseVendorKey(vendor_key, code);
  win::RegDeleteTreeW(win::HKEY_CURRENT_USER, key_name.c_str());
  return ERROR_SUCCESS;
}

// A valid game id's installed product code, or "".
std::wstring InstalledProductOfGame(const std::wstring& game_id) {
  if (!IsGameId(game_id)) return L"";
  const std::wstring code = RecordedProductOf(game_id);
  // Only while the product's own record names this game.
  const std::optional<std::wstring> recorded_game = code.empty() ? std::nullopt : RecordedGameOf(code);
  // A product record that names another game, or no game, means this game has no installed
  // product.
  if (recorded_game) return *recorded_game == game_id ? code : L"";
  // None, or one whose product is gone: an earlier version recorded the product without its game.
  return AdoptEarlierRecord(game_id);
}

// The user text for the install errors these calls return; nullopt for any other number.
std::optional<std::wstring> InstallerMessageText(UINT error_number) {
  switch (error_number) {
    case ERROR_INSTALL_USEREXIT: return L"用户取消了安装。";
    case ERROR_INSTALL_FAILURE: return L"安装时发生严重错误。";
    case ERROR_INSTALL_PACKAGE_OPEN_FAILED: return L"无法打开此安装包。请确认安装包存在并且可以访问。";
    case ERROR_INSTALL_PACKAGE_INVALID: return L"无法打开此安装包。请确认它是有效的 Windows Installer 安装包。";
    case ERROR_INVALID_COMMAND_LINE: return L"命令行参数无效。";
    default: return std::nullopt;
  }
}

}  // namespace msi
