// What an installation will do, worked out and checked from the package's tables before
// anything is written.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/msi/table_rows.h"

namespace msi {

struct PlannedFile {
  std::string key;                 // the File table's key (its name in the cabinet)
  std::wstring windows_path;       // where it goes
  std::vector<std::string> parts;  // the same below the root folder
  std::uint64_t size = 0;
  int sequence = 0;
};

struct PlannedCabinet {
  std::string name;   // stream name (embedded) or file name beside the package
  bool embedded = false;
  int last_sequence = 0;
};

struct PlannedRegistryValue {
  int root = 1;  // 0 classes root, 1 current user, 2 local machine
  std::wstring key;
  std::wstring name;   // empty: the default value
  bool key_only = false;
  unsigned type = 1;   // REG_SZ, REG_EXPAND_SZ or REG_DWORD
  std::wstring text;
  unsigned number = 0;
};

struct PlannedShortcut {
  std::wstring name;
  std::wstring target;       // Windows path
  std::wstring arguments;
  std::wstring working_folder;
};

struct InstallPlan {
  std::wstring root;  // the folder every file lands in (Windows path ending in "\")
  std::wstring product_name;
  std::wstring product_code;  // the package's ProductCode, a plain name
  std::vector<PlannedFile> files;
  std::vector<PlannedCabinet> cabinets;
  std::vector<PlannedRegistryValue> registry;
  std::vector<PlannedShortcut> shortcuts;
  std::uint64_t total_bytes = 0;
  // The product's settings key (Software\<Manufacturer>\<ProductName>) when a Registry row
  // writes below it, else "".
  std::wstring vendor_key;
  // The product's uninstall entry when a Registry row writes below it, else "".
  std::wstring uninstall_key;
};

// "NAME=value NAME2=\"two words\"" -> properties (names upper-cased as given); nullopt for a
// line that is not of that form.
std::optional<std::map<std::string, std::wstring>> ParsePropertyLine(const std::wstring& line);

// The keys (below HKEY_CURRENT_USER) a package may write: the per-game key of `game_id`, the
// uninstall entry of its product code and its product's settings key
// Software\<manufacturer>\<product name>; each is left out when a name in it is not plain, and
// the settings key when it would be one of the system's or the client's (Microsoft, Classes,
// Policies, Wow6432Node, TesselClient, Brenta\Parvolo).
std::vector<std::wstring> OwnRegistryKeys(const std::wstring& game_id, const std::wstring& product_code,
                                          const std::wstring& manufacturer = L"",
                                          const std::wstring& product_name = L"");
// Whether `key` under `root` (0 classes root, 1 current user, 2 local machine) is one of
// `own_keys` or lies below one (components compared case-insensitively).
bool IsOwnRegistryKey(int root, const std::wstring& key, const std::vector<std::wstring>& own_keys);

// The plan for the package of game `game_id`, or nullopt with the reason in `error` (a text
// for the user). A Registry row outside the game's own keys refuses the package.
std::optional<InstallPlan> PlanInstall(const TableRows& tables,
                                       const std::map<std::string, std::wstring>& properties,
                                       const std::wstring& game_id, std::wstring& error);

}  // namespace msi
