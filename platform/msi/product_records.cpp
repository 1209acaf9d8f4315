/*
 * Keeps the client's records of installations below HKEY_CURRENT_USER: one key per product code
 * below kProductsKey (Game, Root, Values, Shortcuts), one per game below kGameProductsKey, and one
 * per product settings key below kVendorKeysKey. Lists inside a record are "\n"-ended lines read
 * with SplitLines. Searches walk the product records with ForEachSubKey and stop at the first
 * match. KeyWriter also walks the live key with HoldsValues, so values no record explains count as
 * held by an outside holder. AdoptEarlierRecord ties a game to a record written without a game,
 * once its key, folder and values agree.
 */
#include "platform/msi/product_records.h"

#include <algorithm>
#include <functional>

#include "platform/msi/install_plan.h"
#include "platform/win/code_page.h"
#include "platform/win/letter_case.h"

namespace msi {
namespace {

// The game's own key; AdoptEarlierRecord reads its GUID and Path values.
constexpr wchar_t kGamesKey[] = L"SOFTWARE\\TesselClient\\Games\\";
// Records looked at by one search, at most.
constexpr win::DWORD kMostRecords = 100000;

// A key's name for the sub keys of `parent` (a key name ending in "\").
std::wstring Parent(const wchar_t* key_with_separator) {
  // For example, L"A\\B\\" gives L"A\\B"; the argument must not be empty.
  std::wstring name = key_with_separator;
  name.pop_back();
  return name;
}

// Calls `visit` with the name of each sub key of `parent` and the key open for reading, until it
// returns true.
void ForEachSubKey(const wchar_t* parent, const std::function<bool(const std::wstring&, win::HKEY)>& visit) {
  // Without the list key (no records yet), `visit` is never called.
  win::HKEY list = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, Parent(parent).c_str(), 0, win::KEY_READ, &list) != win::ERROR_SUCCESS)
    return;
  for (win::DWORD index = 0; index < kMostRecords; ++index) {
    wchar_t name[256];
    // Reset on each pass because RegEnumKeyExW writes the name's length back into it.
    win::DWORD length = sizeof name / sizeof name[0];
    const long result = win::RegEnumKeyExW(list, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == win::ERROR_MORE_DATA) continue;  // a name longer than any record's
    if (result != win::ERROR_SUCCESS) break;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(list, name, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) continue;
    // After success `length` holds the name's length without its terminator.
    const bool done = visit(std::wstring(name, length), key);
    win::RegCloseKey(key);
    if (done) break;
  }
  win::RegCloseKey(list);
}

// Keys looked at for values below one key, at most.
constexpr int kMostKeysLookedAt = 1000;

// Whether the key or a key below it holds a value; true too past `budget` keys.
bool HoldsValues(win::HKEY parent, const std::wstring& key_name, int& budget) {
  // The budget is shared across the whole recursion; once spent the key counts as holding values,
  // so a tree too large to walk is treated as taken.
  if (--budget < 0) return true;
  win::HKEY key = nullptr;
  // A key that cannot be opened counts as holding nothing.
  if (win::RegOpenKeyExW(parent, key_name.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return false;
  wchar_t name[256];
  win::DWORD length = sizeof name / sizeof name[0];
  const long first = win::RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
  // Only the first value is asked for; ERROR_MORE_DATA still means a value exists, with a long
  // name.
  bool holds = first == win::ERROR_SUCCESS || first == win::ERROR_MORE_DATA;
  for (win::DWORD index = 0; !holds; ++index) {
    length = sizeof name / sizeof name[0];
    const long result = win::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == win::ERROR_NO_MORE_ITEMS) break;
    // Any enumeration error other than the end of the list counts as holding values.
    holds = result != win::ERROR_SUCCESS || HoldsValues(key, std::wstring(name, length), budget);
  }
  win::RegCloseKey(key);
  return holds;
}

// Whether a record's values ("root\tkey\tname" lines) hold one below the current user's `keys`.
bool HasValueBelow(const std::wstring& values, const std::vector<std::wstring>& keys) {
  const std::vector<std::wstring> lines = SplitLines(values);
  return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
    // For example, "1\tSoftware\\Maker\\Game\tVolume" has root "1" and key
    // "Software\\Maker\\Game", which IsOwnRegistryKey checks against `keys`; a line with fewer
    // than two tabs or another root never matches.
    const std::size_t first = line.find(L'\t');
    const std::size_t second = first == std::wstring::npos ? first : line.find(L'\t', first + 1);
    return second != std::wstring::npos && line.substr(0, first) == L"1" &&
           IsOwnRegistryKey(1, line.substr(first + 1, second - first - 1), keys);
  });
}

// Makes two spellings of one folder compare equal: "C:/Games/X" and "c:\\games\\x\\" both get
// backslashes, a trailing backslash and win::FoldCase.
std::wstring Folder(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return win::FoldCase(path);
}

// Creates the key if needed and writes every value even after one fails; true only when all were
// written.
bool WriteRecord(const std::wstring& key_name, const std::vector<std::pair<const wchar_t*, std::wstring>>& values) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyExW(win::HKEY_CURRENT_USER, key_name.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != win::ERROR_SUCCESS)
    return false;
  bool written = true;
  for (const auto& [name, text] : values) written &= WriteText(key, name, text);
  win::RegCloseKey(key);
  return written;
}

}  // namespace

// One to ten decimal digits, such as "12345"; "" and "12a" are refused, which also keeps a
// backslash out of key names built from an id.
bool IsGameId(const std::wstring& id) {
  return !id.empty() && id.size() <= 10 && id.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// The first query gets the type and byte size; only REG_SZ is read. The buffer has one character
// more than the data, so data stored without a terminator still ends in one, and the text is cut
// at its first NUL.
std::optional<std::wstring> ReadText(win::HKEY key, const wchar_t* name) {
  win::DWORD type = 0;
  win::DWORD size = 0;
  if (win::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS || type != win::REG_SZ)
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (win::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(text.data()), &size) !=
      win::ERROR_SUCCESS)
    return std::nullopt;
  text.resize(std::min(text.find(L'\0'), text.size()));
  return text;
}

bool WriteText(win::HKEY key, const wchar_t* name, const std::wstring& text) {
  // The size counts the terminating NUL.
  return win::RegSetValueExW(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                             static_cast<win::DWORD>((text.size() + 1) * sizeof(wchar_t))) == win::ERROR_SUCCESS;
}

// Only text ended by '\n' forms a line and empty lines are dropped: "a\n\nb\n" gives {"a", "b"},
// while "a\nb" gives {"a"}.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    if (end > start) lines.push_back(text.substr(start, end - start));
  return lines;
}

std::optional<std::wstring> RecordedGameOf(const std::wstring& product_code) {
  win::HKEY key = nullptr;
  // An empty code or one with a backslash would name another key, so it is refused; no record
  // gives nullopt, a record without a game gives "".
  if (product_code.empty() || product_code.find(L'\\') != std::wstring::npos ||
      win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (kProductsKey + product_code).c_str(), 0, win::KEY_READ, &key) !=
          win::ERROR_SUCCESS)
    return std::nullopt;
  std::wstring game = ReadText(key, L"Game").value_or(L"");
  win::RegCloseKey(key);
  return game;
}

std::wstring RecordedProductOf(const std::wstring& game_id) {
  if (!IsGameId(game_id)) return L"";
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (kGameProductsKey + game_id).c_str(), 0, win::KEY_READ, &key) !=
      win::ERROR_SUCCESS)
    return L"";
  std::wstring code = ReadText(key, L"ProductCode").value_or(L"");
  win::RegCloseKey(key);
  return code;
}

// An outside holder never matches; with a game, only the same game matches, whatever the product
// code; without one, only a holder without a game and the same code, ignoring case.
bool IsSameInstallation(const Holder& holder, const std::wstring& game, const std::wstring& product_code) {
  if (holder.outside) return false;
  if (!game.empty()) return holder.game == game;
  return holder.game.empty() && win::EqualIgnoringCase(holder.product_code, product_code);
}

std::optional<Holder> VendorKeyOwner(const std::wstring& vendor_key) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (kVendorKeysKey + vendor_key).c_str(), 0, win::KEY_READ, &key) ==
      win::ERROR_SUCCESS) {
    Holder owner{ReadText(key, L"Game").value_or(L""), ReadText(key, L"ProductCode").value_or(L"")};
    win::RegCloseKey(key);
    // A record without a product code counts as none, and the live registry decides.
    if (!owner.product_code.empty()) return owner;
  }
  // Values that no installation recorded (the game's own settings, say) give it to no one.
  const std::optional<Holder> writer = KeyWriter(vendor_key);
  return writer && !writer->outside ? writer : std::nullopt;
}

// Product records are searched first; only when none of them wrote below `key` is the live key
// walked, and values found there make an outside holder.
std::optional<Holder> KeyWriter(const std::wstring& key) {
  std::optional<Holder> owner;
  const std::vector<std::wstring> own = {key};
  ForEachSubKey(kProductsKey, [&](const std::wstring& code, win::HKEY record) {
    if (!HasValueBelow(ReadText(record, L"Values").value_or(L""), own)) return false;
    owner = Holder{ReadText(record, L"Game").value_or(L""), code};
    return true;
  });
  int budget = kMostKeysLookedAt;
  if (!owner && HoldsValues(win::HKEY_CURRENT_USER, key, budget)) owner = Holder{L"", L"", true};
  return owner;
}

bool RecordVendorKeyOwner(const std::wstring& vendor_key, const Holder& owner) {
  return WriteRecord(kVendorKeysKey + vendor_key, {{L"Game", owner.game}, {L"ProductCode", owner.product_code}});
}

// An empty name returns early, so kVendorKeysKey itself is never deleted; the record goes only
// when it names this product code, ignoring case.
void ReleaseVendorKey(const std::wstring& vendor_key, const std::wstring& product_code) {
  if (vendor_key.empty()) return;
  const std::wstring key_name = kVendorKeysKey + vendor_key;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, key_name.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return;
  const std::wstring owner = ReadText(key, L"ProductCode").value_or(L"");
  win::RegCloseKey(key);
  if (win::EqualIgnoringCase(owner, product_code)) win::RegDeleteTreeW(win::HKEY_CURRENT_USER, key_name.c_str());
}

std::optional<Holder> ShortcutHolder(const std::string& file) {
  // The UTF-8 name is widened and compared exactly, case included, with each line of a record's
  // Shortcuts.
  const std::wstring wanted = win::DecodeCodePage(win::kCodePageUtf8, file);
  std::optional<Holder> holder;
  ForEachSubKey(kProductsKey, [&](const std::wstring& code, win::HKEY record) {
    const std::vector<std::wstring> held = SplitLines(ReadText(record, L"Shortcuts").value_or(L""));
    if (std::find(held.begin(), held.end(), wanted) == held.end()) return false;
    holder = Holder{ReadText(record, L"Game").value_or(L""), code};
    return true;
  });
  return holder;
}

// Adopts a record only when the game's key names its code (GUID) and folder (Path), the record has
// no game, its Root is the same folder and its values lie below the game's key; it returns the
// code, or "" when anything fails.
std::wstring AdoptEarlierRecord(const std::wstring& game_id) {
  if (!IsGameId(game_id)) return L"";
  win::HKEY game_key = nullptr;
  if (win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (kGamesKey + game_id).c_str(), 0, win::KEY_READ, &game_key) !=
      win::ERROR_SUCCESS)
    return L"";
  const std::wstring code = ReadText(game_key, L"GUID").value_or(L"");
  const std::wstring path = ReadText(game_key, L"Path").value_or(L"");
  win::RegCloseKey(game_key);
  if (code.empty() || path.empty()) return L"";
  win::HKEY record = nullptr;
  if (code.find(L'\\') != std::wstring::npos ||
      win::RegOpenKeyExW(win::HKEY_CURRENT_USER, (kProductsKey + code).c_str(), 0, win::KEY_READ, &record) !=
          win::ERROR_SUCCESS)
    return L"";
  const std::wstring game = ReadText(record, L"Game").value_or(L"");
  const std::optional<std::wstring> root = ReadText(record, L"Root");
  const std::wstring values = ReadText(record, L"Values").value_or(L"");
  win::RegCloseKey(record);
  // Folder makes "C:/G" and "c:\\g\\" the same folder here.
  if (!game.empty() || !root || Folder(*root) != Folder(path)) return L"";
  // Its values lie in the game's own key, which no other game's package could write: another
  // game's package may name this code and folder in its own key, but wrote none of these.
  if (!HasValueBelow(values, {kGamesKey + game_id})) return L"";
  // The product record gets its game first; if the game's record then cannot be written, Game is
  // set back to "" so the product stays without a game, as before.
  if (!WriteRecord(kProductsKey + code, {{L"Game", game_id}})) return L"";
  if (!WriteRecord(kGameProductsKey + game_id, {{L"ProductCode", code}})) {
    WriteRecord(kProductsKey + code, {{L"Game", L""}});
    return L"";
  }
  return code;
}

}  // namespace msi
