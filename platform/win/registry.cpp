/*
 * Implements the Win32 registry calls on top of registry_store, which holds the keys and values.
 * Each W and A entry point forwards to one template that resolves the handle and checks the rights
 * it carries. That template converts names and string data between the caller's wide or ANSI text
 * and the store's UTF-8, then copies results out under the Win32 size rules. Opened keys live in a
 * process-wide HandleTable as heap copies of HKEY__, while the four predefined roots stay out of
 * the table and resolve to full rights on their hive.
 */
#include "platform/win/registry.h"

#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "platform/win/code_page.h"
#include "platform/win/registry_repair.h"
#include "platform/win/registry_store.h"

namespace win {

// An open key: where it lives and what the opener may do with it.
struct HKEY__ {
  bool users = false;  // HKEY_USERS: empty and read-only
  registry_store::Hive hive = registry_store::Hive::kCurrentUser;
  // The key within hive; for a predefined root it is the hive's root.
  registry_store::KeyId id = registry_store::kRootKey;
  // Rights granted when the handle was opened, already masked by Rights.
  REGSAM access = 0;
};

namespace {
using registry_store::Hive;
using registry_store::KeyId;
using registry_store::StoredValue;

constexpr REGSAM kHandleRights = KEY_ALL_ACCESS;

// The keys this process has open; a handle not listed here is invalid.
class HandleTable {
 public:
  // The handle is a heap copy of key, and its address identifies it until Remove.
  HKEY Add(const HKEY__& key) {
    auto* handle = new HKEY__(key);
    std::lock_guard lock(mutex_);
    open_.insert(handle);
    return handle;
  }
  // The key is copied out under the lock, so callers never read through a handle that another
  // thread may be removing.
  bool Get(HKEY handle, HKEY__* key) {
    std::lock_guard lock(mutex_);
    if (open_.count(handle) == 0) return false;
    *key = *handle;
    return true;
  }
  // The handle is taken out of the set under the lock and deleted after it. A second Remove of the
  // same handle no longer finds it and returns false.
  bool Remove(HKEY handle) {
    {
      std::lock_guard lock(mutex_);
      if (open_.erase(handle) == 0) return false;
    }
    delete handle;
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_set<HKEY> open_;
};

HandleTable& Handles() {
  // Allocated once and never destroyed.
  static auto* table = new HandleTable();
  return *table;
}

// key is reset first, so a predefined root gets the hive's root id and full rights. Returns false
// for null or for a handle not in the table.
bool Resolve(HKEY handle, HKEY__* key) {
  *key = HKEY__{};
  key->access = kHandleRights;
  if (handle == HKEY_CLASSES_ROOT) key->hive = Hive::kClassesRoot;
  else if (handle == HKEY_CURRENT_USER) key->hive = Hive::kCurrentUser;
  else if (handle == HKEY_LOCAL_MACHINE) key->hive = Hive::kLocalMachine;
  else if (handle == HKEY_USERS) key->users = true;
  else return handle != nullptr && Handles().Get(handle, key);
  return true;
}

REGSAM Rights(REGSAM desired) {
  // Example: KEY_READ | KEY_WOW64_64KEY gives KEY_READ, GENERIC_READ gives KEY_READ, and
  // MAXIMUM_ALLOWED gives KEY_ALL_ACCESS. Bits outside KEY_ALL_ACCESS are masked off at the end.
  REGSAM rights = desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (rights & (MAXIMUM_ALLOWED | GENERIC_ALL)) rights |= KEY_ALL_ACCESS;
  if (rights & GENERIC_READ) rights |= KEY_READ;
  if (rights & GENERIC_WRITE) rights |= KEY_WRITE;
  return rights & KEY_ALL_ACCESS;
}

// Every bit of right must be granted, so a combined right such as KEY_READ needs all of its parts.
bool Allows(const HKEY__& key, REGSAM right) { return (key.access & right) == right; }

// Text of the W calls is wide, of the A calls ANSI.
std::wstring Widen(const wchar_t* text) { return text == nullptr ? std::wstring() : text; }
std::wstring Widen(const char* text) {
  return text == nullptr ? std::wstring() : DecodeCodePage(kCodePageAnsi, text);
}

template <class Char>
std::basic_string<Char> Narrow(const std::wstring& text) {
  if constexpr (std::is_same_v<Char, wchar_t>) return text;
  else return EncodeCodePage(kCodePageAnsi, text);
}

// The bytes a caller of the W or A call sees for a stored value.
template <class Char>
std::string CallerBytes(const StoredValue& value) {
  // Strings are stored as UTF-8, and the caller gets them in its own width with one terminating
  // NUL. Example: "ab" read by an A call gives the 3 bytes "ab\0". Values of other types pass
  // through unchanged.
  if (!registry_store::IsStringType(value.type)) return value.data;
  const std::basic_string<Char> text =
      Narrow<Char>(DecodeCodePage(kCodePageUtf8, value.data)) + Char{0};
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char));
}

// The stored form of the bytes a caller of the W or A call passed in.
template <class Char>
std::string StoredBytes(DWORD type, const BYTE* data, DWORD size) {
  if (size == 0) return std::string();
  if (!registry_store::IsStringType(type)) return std::string(reinterpret_cast<const char*>(data), size);
  // size is in bytes, so a trailing partial character is dropped. The text is then cut at its
  // first NUL, so a terminator the caller included is not stored.
  std::basic_string<Char> text(size / sizeof(Char), Char{0});
  std::memcpy(text.data(), data, text.size() * sizeof(Char));
  text.resize(std::char_traits<Char>::length(text.c_str()));
  std::wstring wide;
  if constexpr (std::is_same_v<Char, wchar_t>) wide = text;
  else wide = DecodeCodePage(kCodePageAnsi, text);
  return EncodeCodePage(kCodePageUtf8, wide);
}

// A null size returns only the type. Null data with a size reports the needed size. A buffer that
// is too small gets ERROR_MORE_DATA and the needed size, with nothing copied.
LONG CopyData(const StoredValue& value, const std::string& bytes, DWORD* type, BYTE* data,
              DWORD* size) {
  if (type != nullptr) *type = value.type;
  if (size == nullptr) return ERROR_SUCCESS;
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr) std::memcpy(data, bytes.data(), bytes.size());
  *size = needed;
  return ERROR_SUCCESS;
}

template <class Char>
LONG CopyName(const std::wstring& wide_name, Char* name, DWORD* length) {
  const std::basic_string<Char> text = Narrow<Char>(wide_name);
  if (text.size() + 1 > *length) {
    *length = static_cast<DWORD>(text.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(Char));
  *length = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

template <class Char>
LONG OpenKey(HKEY parent, const Char* sub_key, REGSAM desired, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__ key;
  if (!Resolve(parent, &key)) return ERROR_INVALID_HANDLE;
  const auto path = registry_store::SplitKeyPath(Widen(sub_key));
  // The new handle's rights come from desired alone, not from the parent's rights.
  key.access = Rights(desired);
  // HKEY_USERS can only be reopened as itself, and then only for reading.
  if (key.users) {
    if (!path.empty()) return ERROR_FILE_NOT_FOUND;
    key.access &= KEY_READ;
  } else if (LONG error = registry_store::OpenKey(key.hive, key.id, path, &key.id);
             error != ERROR_SUCCESS) {
    return error;
  }
  *result = Handles().Add(key);
  return ERROR_SUCCESS;
}

template <class Char>
LONG CreateKey(HKEY parent, const Char* sub_key, REGSAM desired, HKEY* result,
               DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__ key;
  if (!Resolve(parent, &key)) return ERROR_INVALID_HANDLE;
  const auto path = registry_store::SplitKeyPath(Widen(sub_key));
  bool created = false;
  // Without KEY_CREATE_SUB_KEY on the parent, or for HKEY_USERS, the key can only be opened. A
  // missing key then reports ERROR_ACCESS_DENIED rather than not found.
  if (key.users || !Allows(key, KEY_CREATE_SUB_KEY)) {
    // Without the right to create, only an existing key can be had.
    const LONG error = OpenKey(parent, sub_key, desired, result);
    if (error == ERROR_SUCCESS && disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return error == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : error;
  }
  if (LONG error = registry_store::CreateKey(key.hive, key.id, path, &key.id, &created);
      error != ERROR_SUCCESS) {
    return error;
  }
  key.access = Rights(desired);
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = Handles().Add(key);
  return ERROR_SUCCESS;
}

template <class Char>
LONG QueryValue(HKEY handle, const Char* value_name, DWORD* type, BYTE* data, DWORD* size) {
  // Passing size without data asks only for the needed size.
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  // The rights check comes before the HKEY_USERS test, so a handle without KEY_QUERY_VALUE is
  // denied even there.
  if (!Allows(key, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (key.users) return ERROR_FILE_NOT_FOUND;
  StoredValue value;
  if (LONG error = registry_store::QueryValue(key.hive, key.id, Widen(value_name), &value);
      error != ERROR_SUCCESS) {
    return error;
  }
  return CopyData(value, CallerBytes<Char>(value), type, data, size);
}

template <class Char>
LONG SetValue(HKEY handle, const Char* value_name, DWORD type, const BYTE* data, DWORD size) {
  // Null data is accepted only with size 0, which stores an empty value.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  if (key.users || !Allows(key, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  StoredValue value{Widen(value_name), type, StoredBytes<Char>(type, data, size)};
  return registry_store::SetValue(key.hive, key.id, value);
}

template <class Char>
LONG DeleteValue(HKEY handle, const Char* value_name) {
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  if (key.users || !Allows(key, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return registry_store::DeleteValue(key.hive, key.id, Widen(value_name));
}

template <class Char>
LONG DeleteKey(HKEY handle, const Char* sub_key, bool tree) {
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  const auto path = registry_store::SplitKeyPath(Widen(sub_key));
  // HKEY_USERS itself cannot be deleted and has no subkeys to find.
  if (key.users) return path.empty() ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
  // With tree and no sub_key, the opened key itself goes to ClearKey instead of DeleteKey.
  if (tree && path.empty()) return registry_store::ClearKey(key.hive, key.id);
  return registry_store::DeleteKey(key.hive, key.id, path, tree);
}

template <class Char>
LONG EnumKey(HKEY handle, DWORD index, Char* name, DWORD* name_length, Char* class_name,
             DWORD* class_length) {
  if (name == nullptr || name_length == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  if (!Allows(key, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (key.users) return ERROR_NO_MORE_ITEMS;
  std::wstring found;
  if (LONG error = registry_store::EnumKey(key.hive, key.id, index, &found); error != ERROR_SUCCESS)
    return error;
  // Keys carry no class here: a class buffer gets an empty string and its length is set to 0.
  if (class_length != nullptr) {
    if (class_name != nullptr && *class_length > 0) class_name[0] = Char{0};
    *class_length = 0;
  }
  return CopyName(found, name, name_length);
}

template <class Char>
LONG EnumValue(HKEY handle, DWORD index, Char* value_name, DWORD* value_name_length,
               DWORD* type, BYTE* data, DWORD* size) {
  if (value_name == nullptr || value_name_length == nullptr) return ERROR_INVALID_PARAMETER;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY__ key;
  if (!Resolve(handle, &key)) return ERROR_INVALID_HANDLE;
  if (!Allows(key, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (key.users) return ERROR_NO_MORE_ITEMS;
  StoredValue value;
  if (LONG error = registry_store::EnumValue(key.hive, key.id, index, &value); error != ERROR_SUCCESS)
    return error;
  // The name is copied before the data, so a name buffer that is too small returns ERROR_MORE_DATA
  // with type, data and size untouched.
  if (LONG error = CopyName(value.name, value_name, value_name_length); error != ERROR_SUCCESS)
    return error;
  return CopyData(value, CallerBytes<Char>(value), type, data, size);
}

}  // namespace

// The reserved options argument is ignored. The create calls below likewise ignore their reserved,
// class, options and security arguments.
LONG RegOpenKeyExW(HKEY key, const wchar_t* sub_key, DWORD, REGSAM desired, HKEY* result) {
  return OpenKey(key, sub_key, desired, result);
}
LONG RegOpenKeyExA(HKEY key, const char* sub_key, DWORD, REGSAM desired, HKEY* result) {
  return OpenKey(key, sub_key, desired, result);
}

LONG RegCreateKeyExW(HKEY key, const wchar_t* sub_key, DWORD, wchar_t*, DWORD, REGSAM desired,
                     const void*, HKEY* result, DWORD* disposition) {
  return CreateKey(key, sub_key, desired, result, disposition);
}
LONG RegCreateKeyExA(HKEY key, const char* sub_key, DWORD, char*, DWORD, REGSAM desired,
                     const void*, HKEY* result, DWORD* disposition) {
  return CreateKey(key, sub_key, desired, result, disposition);
}
// The short form asks for MAXIMUM_ALLOWED, which Rights turns into every key right.
LONG RegCreateKeyW(HKEY key, const wchar_t* sub_key, HKEY* result) {
  return CreateKey(key, sub_key, MAXIMUM_ALLOWED, result, nullptr);
}
LONG RegCreateKeyA(HKEY key, const char* sub_key, HKEY* result) {
  return CreateKey(key, sub_key, MAXIMUM_ALLOWED, result, nullptr);
}

LONG RegQueryValueExW(HKEY key, const wchar_t* value_name, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  return QueryValue(key, value_name, type, data, size);
}
LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  return QueryValue(key, value_name, type, data, size);
}

LONG RegSetValueExW(HKEY key, const wchar_t* value_name, DWORD, DWORD type, const BYTE* data,
                    DWORD size) {
  return SetValue(key, value_name, type, data, size);
}
LONG RegSetValueExA(HKEY key, const char* value_name, DWORD, DWORD type, const BYTE* data,
                    DWORD size) {
  return SetValue(key, value_name, type, data, size);
}

LONG RegDeleteKeyW(HKEY key, const wchar_t* sub_key) { return DeleteKey(key, sub_key, false); }
LONG RegDeleteKeyA(HKEY key, const char* sub_key) { return DeleteKey(key, sub_key, false); }
// The view flags and the reserved argument are ignored.
LONG RegDeleteKeyExW(HKEY key, const wchar_t* sub_key, REGSAM, DWORD) {
  return DeleteKey(key, sub_key, false);
}
LONG RegDeleteKeyExA(HKEY key, const char* sub_key, REGSAM, DWORD) {
  return DeleteKey(key, sub_key, false);
}
LONG RegDeleteTreeW(HKEY key, const wchar_t* sub_key) { return DeleteKey(key, sub_key, true); }
LONG RegDeleteTreeA(HKEY key, const char* sub_key) { return DeleteKey(key, sub_key, true); }

LONG RegDeleteValueW(HKEY key, const wchar_t* value_name) { return DeleteValue(key, value_name); }
LONG RegDeleteValueA(HKEY key, const char* value_name) { return DeleteValue(key, value_name); }

LONG RegEnumKeyExW(HKEY key, DWORD index, wchar_t* name, DWORD* name_length, DWORD*,
                   wchar_t* class_name, DWORD* class_length, void*) {
  return EnumKey(key, index, name, name_length, class_name, class_length);
}
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* name_length, DWORD*,
                   char* class_name, DWORD* class_length, void*) {
  return EnumKey(key, index, name, name_length, class_name, class_length);
}

LONG RegEnumValueW(HKEY key, DWORD index, wchar_t* value_name, DWORD* value_name_length, DWORD*,
                   DWORD* type, BYTE* data, DWORD* size) {
  return EnumValue(key, index, value_name, value_name_length, type, data, size);
}
LONG RegEnumValueA(HKEY key, DWORD index, char* value_name, DWORD* value_name_length, DWORD*,
                   DWORD* type, BYTE* data, DWORD* size) {
  return EnumValue(key, index, value_name, value_name_length, type, data, size);
}

// Predefined roots are never in the table, so closing one succeeds and changes nothing. Any other
// handle closes once, and a second close returns ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
      key == HKEY_USERS) {
    return ERROR_SUCCESS;
  }
  return key != nullptr && Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Reads many values with one store query per hive, in three passes. The first pass resets each
// read and groups the reads by hive. The second queries each group, and the third copies the
// results back. UTF-8 is decoded only for string types, so a value of another type reports its
// type with empty text.
void RegReadStringValuesW(std::vector<RegStringRead>& reads) {
  // Sized once up front, so the pointers kept in by_hive stay valid.
  std::vector<registry_store::ValueRead> stored(reads.size());
  std::vector<registry_store::ValueRead*> by_hive[3];
  for (std::size_t i = 0; i < reads.size(); ++i) {
    RegStringRead& read = reads[i];
    read.type = REG_NONE;
    read.text.clear();
    HKEY__ key;
    const bool predefined = read.root == HKEY_CLASSES_ROOT || read.root == HKEY_CURRENT_USER ||
                            read.root == HKEY_LOCAL_MACHINE || read.root == HKEY_USERS;
    // Only the four predefined roots are accepted; an opened handle passed as root gets
    // ERROR_INVALID_HANDLE.
    if (!predefined || !Resolve(read.root, &key)) {
      read.result = ERROR_INVALID_HANDLE;
      continue;
    }
    read.result = ERROR_FILE_NOT_FOUND;
    if (key.users) continue;
    stored[i].path = registry_store::SplitKeyPath(read.sub_key);
    stored[i].name = read.value_name;
    // Indexed by the Hive's integer value, with one list per hive.
    by_hive[static_cast<int>(key.hive)].push_back(&stored[i]);
  }
  for (int hive = 0; hive < 3; ++hive) {
    if (by_hive[hive].empty()) continue;
    const LONG error = registry_store::QueryValues(static_cast<Hive>(hive), by_hive[hive]);
    // A failure of the whole query overwrites the result of every read in that hive.
    if (error != ERROR_SUCCESS) {
      for (registry_store::ValueRead* read : by_hive[hive]) read->result = error;
    }
  }
  for (std::size_t i = 0; i < reads.size(); ++i) {
    RegStringRead& read = reads[i];
    // These reads never reached the store, so they keep their error.
    if (read.result == ERROR_INVALID_HANDLE) continue;
    read.result = stored[i].result;
    if (read.result != ERROR_SUCCESS) continue;
    read.type = stored[i].value.type;
    if (registry_store::IsStringType(read.type))
      read.text = DecodeCodePage(kCodePageUtf8, stored[i].value.data);
  }
}

void SetRegistryBusyTimeout(std::chrono::milliseconds timeout) {
  registry_store::SetBusyTimeout(timeout);
}

std::vector<std::filesystem::path> TakeSetAsideRegistryStores() { return registry_store::TakeSetAsideStores(); }

}  // namespace win
