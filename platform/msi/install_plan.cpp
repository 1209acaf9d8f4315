/*
 * Turns a package's tables and the command line's properties into an InstallPlan. It refuses the
 * package when any part would need work this installer does not do, or would write outside the
 * game's folder and keys. PlanInstall works in a fixed order: refused tables, properties,
 * directories resolved on demand through a memoized walk up the parent chain, files with their
 * cabinets, registry values, then shortcuts. Later steps use the directory, file and component
 * maps the earlier ones fill, and one lambda expands formatted fields from those same maps. The
 * first refusal ends the work, with its text for the user in `error`.
 */
#include "platform/msi/install_plan.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <set>

#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace msi {
namespace {

// Table cells and property names are UTF-8 narrow strings; this widens them for paths and
// messages.
std::wstring Wide(const std::string& utf8) { return win::DecodeCodePage(win::kCodePageUtf8, utf8); }

// Upper-cased copies let a path be compared with the root without regard to letter case.
std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// An empty path stays empty, so an empty value never becomes a bare "\".
std::wstring WithSeparator(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

// The long name of a "short|long" name (the target part of "target:source").
std::wstring LongName(const std::string& field) {
  // Example: "PROGRA~1|Program Files:src" is cut to "PROGRA~1|Program Files" and then gives
  // "Program Files"; a field without '|' is taken whole.
  std::string text = field.substr(0, field.find(':'));
  const std::size_t bar = text.find('|');
  if (bar != std::string::npos) text = text.substr(bar + 1);
  return Wide(text);
}

bool HasControlCharacter(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// A path whose components hold "." or "..".
bool HasDotComponent(const std::wstring& path) {
  // Both separators split. The loop runs once past the last separator so a trailing part is
  // checked too: "C:\G\..\x.exe" holds "..", while "C:\G\a..b" does not.
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of(L"\\/", start), path.size());
    const std::wstring part = path.substr(start, end - start);
    if (part == L"." || part == L"..") return true;
    start = end + 1;
  }
  return false;
}

// One component: not empty, not "." or "..", and none of the separators or other characters listed
// here.
bool IsPlainName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// Tables whose work is not carried out here; a package that uses one is refused.
const char* const kRefusedTables[][2] = {
    {"CustomAction", "执行自定义操作"},
    {"ServiceInstall", "安装系统服务"},
    {"ServiceControl", "控制系统服务"},
    {"Class", "注册 COM 组件"},
    {"ProgId", "注册 COM 组件"},
    {"TypeLib", "注册 COM 组件"},
    {"AppId", "注册 COM 组件"},
    {"SelfReg", "让程序库自行注册"},
    {"Extension", "关联文件类型"},
    {"Verb", "关联文件类型"},
    {"MIME", "关联文件类型"},
    {"Environment", "修改环境变量"},
    {"IniFile", "写入 INI 配置文件"},
    {"Font", "安装字体"},
    {"ODBCDataSource", "配置 ODBC 数据源"},
    {"ODBCDriver", "安装 ODBC 驱动程序"},
    {"MoveFile", "移动文件"},
    {"DuplicateFile", "复制文件"},
};

// The components of a key, case-folded; empty components are skipped, as the registry does.
std::vector<std::wstring> KeyParts(const std::wstring& key) {
  // Example: "Software\\A\" gives two case-folded parts, "software" and "a", so doubled or
  // trailing separators do not change a comparison.
  std::vector<std::wstring> parts;
  for (std::size_t start = 0; start <= key.size();) {
    const std::size_t end = std::min(key.find(L'\\', start), key.size());
    if (end > start) parts.push_back(win::FoldCase(key.substr(start, end - start)));
    start = end + 1;
  }
  return parts;
}

// Compares whole components, so "Software\AB" does not start with "Software\A"; an empty prefix
// matches every key.
bool StartsWith(const std::vector<std::wstring>& parts, const std::vector<std::wstring>& prefix) {
  return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

// Keys below HKEY_CURRENT_USER\Software that no package names as its maker's: the system's,
// the registry's own views and the client's.
bool IsReservedVendorKey(const std::wstring& manufacturer, const std::wstring& product_name) {
  // Only the maker's name is checked against the list; the last reserved maker is refused only
  // together with its one product name.
  const std::wstring vendor = win::FoldCase(manufacturer);
  for (const wchar_t* reserved : {L"Microsoft", L"Classes", L"Policies", L"Wow6432Node", L"TesselClient"})
    if (vendor == win::FoldCase(reserved)) return true;
  return vendor == win::FoldCase(L"Brenta") && win::FoldCase(product_name) == win::FoldCase(L"Parvolo");
}

// A name that stands as one key component as it is.
bool IsPlainKeyName(const std::wstring& name) {
  // Also refuses a name made only of spaces and dots, such as " . ".
  return IsPlainName(name) && !HasControlCharacter(name) && name.find_first_not_of(L" .") != std::wstring::npos;
}

}  // namespace

std::vector<std::wstring> OwnRegistryKeys(const std::wstring& game_id, const std::wstring& product_code,
                                          const std::wstring& manufacturer, const std::wstring& product_name) {
  // A key enters only when its names pass, so the result holds zero to three keys in this order:
  // game key, uninstall entry, settings key. A caller passing "" for the game and the product code
  // gets at most the settings key.
  std::vector<std::wstring> keys;
  if (IsPlainName(game_id)) keys.push_back(L"SOFTWARE\\TesselClient\\Games\\" + game_id);
  if (IsPlainName(product_code))
    keys.push_back(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product_code);
  if (IsPlainKeyName(manufacturer) && IsPlainKeyName(product_name) && !IsReservedVendorKey(manufacturer, product_name))
    keys.push_back(L"Software\\" + manufacturer + L"\\" + product_name);
  return keys;
}

bool IsOwnRegistryKey(int root, const std::wstring& key, const std::vector<std::wstring>& own_keys) {
  // Only keys under HKEY_CURRENT_USER (root 1) can be own; roots 0 and 2 never match.
  if (root != 1) return false;
  // With own key "Software\A\B", the key "software\a\b\Saves" matches and "Software\A\BC" does
  // not.
  const std::vector<std::wstring> parts = KeyParts(key);
  return std::any_of(own_keys.begin(), own_keys.end(),
                     [&](const std::wstring& own) { return StartsWith(parts, KeyParts(own)); });
}

std::optional<std::map<std::string, std::wstring>> ParsePropertyLine(const std::wstring& line) {
  std::map<std::string, std::wstring> properties;
  std::size_t i = 0;
  // Runs of spaces and tabs between pairs are skipped, so an empty or blank line gives an empty
  // map.
  while (i < line.size()) {
    if (line[i] == L' ' || line[i] == L'\t') {
      ++i;
      continue;
    }
    const std::size_t equals = line.find(L'=', i);
    // A missing '=' or an empty name refuses the whole line.
    if (equals == std::wstring::npos || equals == i) return std::nullopt;
    const std::wstring name = line.substr(i, equals - i);
    if (name.find_first_of(L" \t\"") != std::wstring::npos) return std::nullopt;
    i = equals + 1;
    std::wstring value;
    // A quoted value runs to the next lone quote, and a doubled quote stands for one: A="x ""y"""
    // gives A = x "y". An unquoted value ends at the next space or tab.
    if (i < line.size() && line[i] == L'"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return std::nullopt;  // unterminated quote
        if (line[i] == L'"') {
          if (i + 1 < line.size() && line[i + 1] == L'"') {
            value += L'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += line[i++];
      }
    } else {
      while (i < line.size() && line[i] != L' ' && line[i] != L'\t') value += line[i++];
    }
    // A repeated name keeps its last value; names are stored as UTF-8 with their case unchanged.
    properties[win::EncodeCodePage(win::kCodePageUtf8, name)] = value;
  }
  return properties;
}

std::optional<InstallPlan> PlanInstall(const TableRows& tables,
                                       const std::map<std::string, std::wstring>& given,
                                       const std::wstring& game_id, std::wstring& error) {
  // Every refusal goes through here: the text lands in `error` and no plan is returned.
  auto fail = [&](std::wstring text) -> std::optional<InstallPlan> {
    error = std::move(text);
    return std::nullopt;
  };
  // Checked before anything else, so any row in one of these tables refuses the package whatever
  // else it holds.
  for (const auto& [table, what] : kRefusedTables)
    if (tables.HasRows(table))
      return fail(L"安装包需要" + Wide(what) + L"（" + Wide(table) +
                  L" 表），本安装程序不执行此类操作，未安装任何内容。");

  InstallPlan plan;
  std::map<std::string, std::wstring> properties;
  // Without a Property table the map starts empty, and later lookups give empty values.
  if (auto rows = tables.Rows("Property", {"Property", "Value"}))
    for (const Row& row : *rows) properties[row[0]] = Wide(row[1]);
  // The product's own settings key is named by the package's own properties.
  const std::wstring manufacturer = properties["Manufacturer"];
  const std::wstring product_name = properties["ProductName"];
  // Command-line properties override the package's for every later use (ProductName, ProductCode,
  // ROOTDRIVE, formatted text), but not for the two names just taken for the settings key.
  for (const auto& [name, value] : given) properties[name] = value;
  plan.product_name = properties["ProductName"];
  plan.product_code = properties["ProductCode"];
  // The product code becomes a registry key component and a record name, so it must be one plain
  // name.
  if (!IsPlainName(plan.product_code) || HasControlCharacter(plan.product_code))
    return fail(L"安装包没有有效的产品代码（ProductCode），无法安装。");

  // Directories: a property of the command line places a directory (and what is below it).
  struct Directory {
    std::string parent;
    std::wstring name;
  };
  std::map<std::string, Directory> directories;
  const auto directory_rows = tables.Rows("Directory", {"Directory", "Directory_Parent", "DefaultDir"});
  if (!directory_rows) return fail(L"安装包没有目录表，无法安装。");
  // Each directory id maps to its parent id and the long form of its default name.
  for (const Row& row : *directory_rows) directories[row[0]] = {row[1], LongName(row[2])};
  std::map<std::string, std::wstring> resolved;
  // Resolves a directory id to a Windows path ending in "\" and memoizes it. A failed resolution
  // returns nullopt and is not memoized.
  std::function<std::optional<std::wstring>(const std::string&, int)> resolve =
      [&](const std::string& id, int depth) -> std::optional<std::wstring> {
    // More than 64 levels ends a parent cycle such as A→B→A with nullopt instead of endless
    // recursion.
    if (depth > 64) return std::nullopt;
    if (auto it = resolved.find(id); it != resolved.end()) return it->second;
    std::optional<std::wstring> path;
    // A non-empty command-line property named after the directory places it, and every directory
    // below it follows.
    if (auto given_it = given.find(id); given_it != given.end() && !given_it->second.empty()) {
      path = WithSeparator(given_it->second);
    } else if (id == "DesktopFolder") {
      path = WithSeparator(win::SHGetFolderPath(win::CSIDL_DESKTOPDIRECTORY));
    } else if (auto dir = directories.find(id); dir != directories.end()) {
      // A row with no parent, or with itself as parent, is a root: it sits at ROOTDRIVE, else at
      // C:\.
      if (dir->second.parent.empty() || dir->second.parent == id) {
        path = WithSeparator(properties.count("ROOTDRIVE") ? properties["ROOTDRIVE"] : L"C:\\");
      } else if (auto parent = resolve(dir->second.parent, depth + 1)) {
        const std::wstring& name = dir->second.name;
        // These names add no level. A name that is not plain leaves `path` empty, so the directory
        // does not resolve.
        if (name == L"." || name == L"SourceDir" || name.empty())
          path = *parent;
        else if (IsPlainName(name))
          path = *parent + name + L"\\";
      }
    }
    if (path) resolved[id] = *path;
    return path;
  };

  // The root: the directory property of the command line (GAMEPATH for a game package).
  for (const auto& [name, value] : given)
    if (directories.count(name) && !value.empty()) plan.root = WithSeparator(value);
  // `given` is a sorted map, so when several properties name Directory ids, the loop above keeps
  // the alphabetically last one as the root. With none, nothing can be placed.
  if (plan.root.empty()) return fail(L"命令行没有给出安装目录（如 GAMEPATH），无法安装。");
  // This also means CarryOut can always turn the root into a host path.
  if (!win::ToHostPath(plan.root)) return fail(L"安装目录 " + plan.root + L" 不在任何磁盘上。");
  const std::wstring root_upper = Upper(plan.root);

  std::map<std::string, std::pair<std::string, std::string>> components;  // id -> directory, key path
  if (auto rows = tables.Rows("Component", {"Component", "Directory_", "KeyPath"}))
    for (const Row& row : *rows) components[row[0]] = {row[1], row[2]};

  std::map<std::string, std::wstring> file_paths;
  if (auto rows = tables.Rows("File", {"File", "Component_", "FileName", "FileSize", "Sequence"})) {
    for (const Row& row : *rows) {
      // A file is refused when its component is unknown, its folder does not resolve, or its name
      // is not one plain component.
      const auto component = components.find(row[1]);
      const std::wstring name = LongName(row[2]);
      const std::optional<std::wstring> folder =
          component == components.end() ? std::nullopt : resolve(component->second.first, 0);
      if (!folder || !IsPlainName(name)) return fail(L"安装包中的文件 " + Wide(row[0]) + L" 没有有效的目标位置。");
      const std::wstring path = *folder + name;
      // Case-insensitive prefix test: with root "C:\Games\X\", a file resolved to
      // "c:\games\x\bin\a.exe" passes, and one in "C:\Games\Y\" is refused.
      if (Upper(path).rfind(root_upper, 0) != 0)
        return fail(L"安装包要把文件 " + name + L" 放到安装目录以外（" + *folder + L"），已拒绝。");
      PlannedFile file;
      file.key = row[0];
      file.windows_path = path;
      // The path below the root is split on "\" into UTF-8 components, skipping empty ones:
      // "bin\a.exe" gives "bin" and "a.exe".
      std::wstring relative = path.substr(plan.root.size());
      std::size_t start = 0;
      while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find(L'\\', start), relative.size());
        if (end > start) file.parts.push_back(win::EncodeCodePage(win::kCodePageUtf8, relative.substr(start, end - start)));
        start = end + 1;
      }
      // An unreadable size or sequence reads as 0.
      file.size = std::strtoull(row[3].c_str(), nullptr, 10);
      file.sequence = std::atoi(row[4].c_str());
      plan.total_bytes += file.size;
      file_paths[file.key] = path;
      plan.files.push_back(std::move(file));
    }
  }
  if (auto rows = tables.Rows("Media", {"DiskId", "LastSequence", "Cabinet"})) {
    for (const Row& row : *rows) {
      PlannedCabinet cabinet;
      cabinet.last_sequence = std::atoi(row[1].c_str());
      // A leading '#' marks a stream inside the package; the '#' is dropped from the name.
      cabinet.embedded = !row[2].empty() && row[2][0] == '#';
      cabinet.name = cabinet.embedded ? row[2].substr(1) : row[2];
      // A Media row without a cabinet is passed over only when no file has a sequence at or below
      // its LastSequence.
      if (cabinet.name.empty()) {
        if (std::any_of(plan.files.begin(), plan.files.end(), [&](const PlannedFile& f) { return f.sequence <= cabinet.last_sequence; }))
          return fail(L"安装包的文件不在压缩包（cabinet）中，本安装程序不支持这种布局。");
        continue;
      }
      // An external cabinet is opened beside the package by this name, so it must be one plain
      // component.
      if (!cabinet.embedded && !IsPlainName(Wide(cabinet.name)))
        return fail(L"安装包的外部压缩包名称无效：" + Wide(cabinet.name));
      plan.cabinets.push_back(cabinet);
    }
  }
  // Sorted so CarryOut can give each cabinet the files whose sequence lies after the previous
  // cabinet's LastSequence and up to its own.
  std::sort(plan.cabinets.begin(), plan.cabinets.end(),
            [](const PlannedCabinet& a, const PlannedCabinet& b) { return a.last_sequence < b.last_sequence; });
  // Example: cabinets ending at 10 and 25 cover sequences up to 25, so a file with sequence 30
  // refuses the package.
  for (const PlannedFile& file : plan.files)
    if (std::none_of(plan.cabinets.begin(), plan.cabinets.end(), [&](const PlannedCabinet& c) { return file.sequence <= c.last_sequence; }))
      return fail(L"安装包中的文件 " + Wide(file.key) + L" 不在任何压缩包中。");

  // Formatted texts: [PROPERTY], [#file], [$component], [~].
  auto format = [&](const std::string& raw) {
    // [~] gives nothing, [#key] or [!key] a file's path, [$component] its folder, and [NAME] a
    // directory's path when NAME is a Directory id, else a property's value. Unknown references
    // vanish with their brackets, and a '[' with no later ']' stays as text. Example:
    // "[INSTALLDIR]bin" gives "C:\Games\X\bin" when INSTALLDIR resolves to "C:\Games\X\".
    const std::wstring text = Wide(raw);
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t close = text[i] == L'[' ? text.find(L']', i) : std::wstring::npos;
      if (close == std::wstring::npos) {
        out += text[i];
        continue;
      }
      const std::wstring inner = text.substr(i + 1, close - i - 1);
      // The reference without its first character, as the #, ! and $ forms use it.
      const std::string key = win::EncodeCodePage(win::kCodePageUtf8, inner.size() > 1 ? inner.substr(1) : L"");
      if (inner == L"~") {
      } else if (!inner.empty() && (inner[0] == L'#' || inner[0] == L'!')) {
        if (auto it = file_paths.find(key); it != file_paths.end()) out += it->second;
      } else if (!inner.empty() && inner[0] == L'$') {
        if (auto it = components.find(key); it != components.end())
          if (auto folder = resolve(it->second.first, 0)) out += *folder;
      } else {
        const std::string name = win::EncodeCodePage(win::kCodePageUtf8, inner);
        if (auto folder = directories.count(name) ? resolve(name, 0) : std::nullopt)
          out += *folder;
        else if (auto it = properties.find(name); it != properties.end())
          out += it->second;
      }
      // Scanning resumes after the ']'.
      i = close;
    }
    return out;
  };

  // The product code here may come from the command line, but the settings key uses the package's
  // own names.
  const std::vector<std::wstring> own_keys =
      OwnRegistryKeys(game_id, properties["ProductCode"], manufacturer, product_name);
  // Passing "" for the game and the product code leaves at most the settings key, so front() below
  // names it whenever a match was found; the uninstall key works the same way.
  const std::vector<std::wstring> vendor_key = OwnRegistryKeys(L"", L"", manufacturer, product_name);
  const std::vector<std::wstring> uninstall_key = OwnRegistryKeys(L"", properties["ProductCode"]);
  if (auto rows = tables.Rows("Registry", {"Root", "Key", "Name", "Value"})) {
    for (const Row& row : *rows) {
      PlannedRegistryValue value;
      const int root = std::atoi(row[0].c_str());
      // Root 3 is refused outright; -1 is written under HKEY_CURRENT_USER.
      if (root == 3) return fail(L"安装包要写入其他用户的注册表，已拒绝。");
      value.root = root == -1 ? 1 : root;
      value.key = format(row[1]);
      if (HasControlCharacter(value.key) || HasControlCharacter(value.name))
        return fail(L"安装包的注册表项名称含有控制字符，已拒绝。");
      // A package writes its own game's key, its product's own entry and settings key, nothing
      // else.
      if (!IsOwnRegistryKey(value.root, value.key, own_keys))
        return fail(L"安装包要写入不属于本游戏的注册表项 " + std::wstring(value.root == 0 ? L"HKCR\\" : value.root == 1 ? L"HKCU\\" : L"HKLM\\") +
                    value.key + L"，已拒绝，未安装任何内容。");
      // The value name is formatted like the key; "+", "-" or "*" with no data only creates the
      // key.
      value.name = format(row[2]);
      // Data forms: "#x" or "#X" is binary (refused), "#%" an expandable string, "##" a string
      // starting with "#", "#n" a DWORD, and anything else a plain string of the default type.
      const std::string& data = row[3];
      if ((value.name == L"+" || value.name == L"-" || value.name == L"*") && data.empty()) {
        value.key_only = true;
      } else if (data.rfind("#x", 0) == 0 || data.rfind("#X", 0) == 0) {
        return fail(L"安装包含有二进制注册表值，本安装程序不支持。");
      } else if (data.rfind("#%", 0) == 0) {
        value.type = win::REG_EXPAND_SZ;
        value.text = format(data.substr(2));
      } else if (data.rfind("##", 0) == 0) {
        value.text = format(data.substr(1));
      } else if (!data.empty() && data[0] == '#') {
        value.type = win::REG_DWORD;
        // Read as decimal only; a negative number wraps, so "#-1" stores 0xFFFFFFFF.
        value.number = static_cast<unsigned>(std::strtol(data.c_str() + 1, nullptr, 10));
      } else {
        value.text = format(data);
      }
      // Marks that the package writes below its settings key or uninstall entry; TakenFromAnother
      // checks these against other installations before anything is written.
      if (IsOwnRegistryKey(value.root, value.key, vendor_key)) plan.vendor_key = vendor_key.front();
      if (IsOwnRegistryKey(value.root, value.key, uninstall_key)) plan.uninstall_key = uninstall_key.front();
      plan.registry.push_back(std::move(value));
    }
  }

  // Feature ids, used to spot advertised shortcuts, whose Target names a feature.
  std::set<std::string> features;
  if (auto rows = tables.Rows("Feature", {"Feature"}))
    for (const Row& row : *rows) features.insert(row[0]);
  if (auto rows = tables.Rows("Shortcut", {"Name", "Component_", "Target", "Arguments", "WkDir"})) {
    for (const Row& row : *rows) {
      PlannedShortcut shortcut;
      shortcut.name = LongName(row[0]);
      if (!IsPlainName(shortcut.name)) return fail(L"安装包中的快捷方式名称无效。");
      if (features.count(row[2])) {
        // An advertised shortcut starts its component's key file.
        const auto component = components.find(row[1]);
        // A missing component or key file leaves the target empty, and the shortcut is then
        // refused below.
        if (component != components.end()) shortcut.target = file_paths[component->second.second];
      } else {
        shortcut.target = format(row[2]);
      }
      if (shortcut.target.empty()) return fail(L"安装包中的快捷方式 " + shortcut.name + L" 没有目标。");
      shortcut.arguments = format(row[3]);
      // WkDir is a Directory id; one that does not resolve leaves the working folder empty.
      if (!row[4].empty())
        if (auto folder = resolve(row[4], 0)) shortcut.working_folder = *folder;
      // A launcher starts a program of the game and is one line of a desktop entry each.
      if (Upper(shortcut.target).rfind(root_upper, 0) != 0 || HasDotComponent(shortcut.target))
        return fail(L"安装包中的快捷方式 " + shortcut.name + L" 指向安装目录以外（" + shortcut.target + L"），已拒绝。");
      // All four fields are checked, the name included, since each is written into the entry text.
      for (const std::wstring* text : {&shortcut.name, &shortcut.target, &shortcut.arguments, &shortcut.working_folder})
        if (HasControlCharacter(*text))
          return fail(L"安装包中的快捷方式 " + shortcut.name + L" 含有控制字符（如换行），已拒绝。");
      plan.shortcuts.push_back(std::move(shortcut));
    }
  }
  return plan;
}

}  // namespace msi
