// The registry's storage: one SQLite database per hive, keys as rows with a parent.
// Used by registry.cpp only; names are wide, text values are kept as UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace win::registry_store {

enum class Hive { kClassesRoot, kCurrentUser, kLocalMachine };

using KeyId = std::int64_t;
inline constexpr KeyId kRootKey = 1;

// A value as stored: string types hold UTF-8 text, the others their bytes.
struct StoredValue {
  std::wstring name;
  DWORD type = REG_NONE;
  std::string data;
};

bool IsStringType(DWORD type);

// The case-insensitive form of a key or value name.
std::wstring FoldName(const std::wstring& name);

// Splits "a\b\c" into its components; empty components are skipped.
std::vector<std::wstring> SplitKeyPath(const std::wstring& path);

void SetBusyTimeout(std::chrono::milliseconds timeout);

// Every call runs in its own transaction and returns a Win32 error code. A key id that no
// longer exists gives ERROR_KEY_DELETED.
LONG OpenKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, KeyId* result);
LONG CreateKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, KeyId* result,
               bool* created);
// Deletes `path` below `from` (the key itself when `path` is empty); with `tree` false a
// key with sub keys is not deleted (ERROR_ACCESS_DENIED). The hive's root is never deleted.
LONG DeleteKey(Hive hive, KeyId from, const std::vector<std::wstring>& path, bool tree);
// Deletes every sub key and value of the key.
LONG ClearKey(Hive hive, KeyId key);
LONG QueryValue(Hive hive, KeyId key, const std::wstring& name, StoredValue* result);
LONG SetValue(Hive hive, KeyId key, const StoredValue& value);
LONG DeleteValue(Hive hive, KeyId key, const std::wstring& name);
LONG EnumKey(Hive hive, KeyId key, DWORD index, std::wstring* name);

// One value to read with QueryValues: its key's path below the hive's root and its name.
struct ValueRead {
  std::vector<std::wstring> path;
  std::wstring name;
  LONG result = ERROR_FILE_NOT_FOUND;  // the outcome QueryValue would give
  StoredValue value;
};
// Reads every value of `reads` in one read transaction of the hive: the sub keys of each key
// on the way are listed once, not looked up per read. Returns an error only when the hive
// cannot be read at all.
LONG QueryValues(Hive hive, std::vector<ValueRead*>& reads);
LONG EnumValue(Hive hive, KeyId key, DWORD index, StoredValue* result);

// The stores this process found damaged and moved aside since the last call (their new
// names); each is given once.
std::vector<std::filesystem::path> TakeSetAsideStores();

}  // namespace win::registry_store
