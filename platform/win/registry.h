// The registry: keys and values with the Win32 meanings, kept in a store of our own.
//
// One SQLite database per hive (HKCU.db, HKLM.db, HKCR.db) under <root>/registry/, shared
// safely between processes. HKEY_USERS is an empty hive that cannot be written. Key and
// value names compare without regard to case and keep the case they were created with.
// The W calls take wide text (wchar_t, so REG_SZ sizes count sizeof(wchar_t) bytes per
// character); the A calls take ANSI text. The 32/64-bit view flags are accepted and ignored.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/error_codes.h"

namespace win {

using BYTE = unsigned char;
using REGSAM = DWORD;

struct HKEY__;
using HKEY = HKEY__*;

inline HKEY PredefinedKey(std::uintptr_t value) { return reinterpret_cast<HKEY>(value); }
inline const HKEY HKEY_CLASSES_ROOT = PredefinedKey(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = PredefinedKey(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = PredefinedKey(0x80000002u);
inline const HKEY HKEY_USERS = PredefinedKey(0x80000003u);

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_DELETE = 0x00010000;  // DELETE
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
inline constexpr REGSAM GENERIC_ALL = 0x10000000;
inline constexpr REGSAM GENERIC_WRITE = 0x40000000;
inline constexpr REGSAM GENERIC_READ = 0x80000000;

// RegCreateKeyEx options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD options, REGSAM desired, HKEY* result);
LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD options, REGSAM desired, HKEY* result);

// Creates the key and every missing parent; opens it when it exists.
LONG RegCreateKeyExW(HKEY key, const wchar_t* sub_key, DWORD reserved, wchar_t* class_name,
                     DWORD options, REGSAM desired, const void* security_attributes,
                     HKEY* result, DWORD* disposition);
LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD reserved, char* class_name,
                     DWORD options, REGSAM desired, const void* security_attributes,
                     HKEY* result, DWORD* disposition);
LONG RegCreateKeyW(HKEY key, const wchar_t* sub_key, HKEY* result);
LONG RegCreateKeyA(HKEY key, const char* sub_key, HKEY* result);

// A null or empty name is the key's default value. With `data` null, `*size` receives the
// size needed; with a buffer too small, ERROR_MORE_DATA and `*size` the size needed.
// String values always come back with their terminating NUL.
LONG RegQueryValueExW(HKEY key, const wchar_t* value_name, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size);
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size);

// REG_SZ and REG_EXPAND_SZ data is stored as text up to its first NUL; other types as bytes.
LONG RegSetValueExW(HKEY key, const wchar_t* value_name, DWORD reserved, DWORD type,
                    const BYTE* data, DWORD size);
LONG RegSetValueExA(HKEY key, const char* value_name, DWORD reserved, DWORD type,
                    const BYTE* data, DWORD size);

// Deletes a key without sub keys (ERROR_ACCESS_DENIED when it has some); an empty
// `sub_key` deletes the key itself.
LONG RegDeleteKeyW(HKEY key, const wchar_t* sub_key);
LONG RegDeleteKeyA(HKEY key, const char* sub_key);
LONG RegDeleteKeyExW(HKEY key, const wchar_t* sub_key, REGSAM desired, DWORD reserved);
LONG RegDeleteKeyExA(HKEY key, const char* sub_key, REGSAM desired, DWORD reserved);
// Deletes the sub key with everything below it; a null or empty `sub_key` deletes the
// key's sub keys and values but keeps the key.
LONG RegDeleteTreeW(HKEY key, const wchar_t* sub_key);
LONG RegDeleteTreeA(HKEY key, const char* sub_key);

LONG RegDeleteValueW(HKEY key, const wchar_t* value_name);
LONG RegDeleteValueA(HKEY key, const char* value_name);

// Sub keys in order of their names (ignoring case); `*name_length` holds the buffer's size
// in characters and receives the name's length without its NUL. ERROR_NO_MORE_ITEMS past
// the end; ERROR_MORE_DATA (and the length needed) when the name does not fit.
LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD* reserved,
                   wchar_t* class_name, DWORD* class_length, void* last_write_time);
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_length, DWORD* reserved,
                   char* class_name, DWORD* class_length, void* last_write_time);

// Values in the order they were created; name as RegEnumKeyEx, data as RegQueryValueEx.
LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* value_name, DWORD* value_name_length,
                   DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegEnumValueA(HKEY key, DWORD index, char* value_name, DWORD* value_name_length,
                   DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// One string value for RegReadStringValuesW: a key below a predefined root and a value name.
struct RegStringRead {
  HKEY root = nullptr;
  std::wstring sub_key;
  std::wstring value_name;
  // Out: what RegOpenKeyExW and RegQueryValueExW together would give (ERROR_SUCCESS,
  // ERROR_FILE_NOT_FOUND, ...), the value's type and, for REG_SZ and REG_EXPAND_SZ, its text.
  LONG result = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::wstring text;
};
// Reads many values in one pass: one read transaction per hive for the whole list, each key
// on the way listed once. For reading the same kind of value of many products at once.
void RegReadStringValuesW(std::vector<RegStringRead>& reads);

// Closing a predefined root key succeeds and does nothing.
LONG RegCloseKey(HKEY key);

// How long a call waits for another process's write to finish before it gives up with
// ERROR_BUSY (5 s unless changed).
void SetRegistryBusyTimeout(std::chrono::milliseconds timeout);

// An open key that is closed when the holder goes away.
class UniqueHKey {
 public:
  UniqueHKey() = default;
  explicit UniqueHKey(HKEY key) : key_(key) {}
  ~UniqueHKey() { reset(); }
  UniqueHKey(UniqueHKey&& other) noexcept : key_(other.release()) {}
  UniqueHKey& operator=(UniqueHKey&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHKey(const UniqueHKey&) = delete;
  UniqueHKey& operator=(const UniqueHKey&) = delete;

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  HKEY release() {
    HKEY key = key_;
    key_ = nullptr;
    return key;
  }
  void reset(HKEY key = nullptr) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = key;
  }
  // Closes the current key and gives the address to receive a new one.
  HKEY* put() {
    reset();
    return &key_;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace win
