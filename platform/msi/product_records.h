// The installer's own records below HKEY_CURRENT_USER\SOFTWARE\TesselClient\Installer (no
// package may write there): per product what its installation wrote (Products\<code>), per
// game its product code (GameProducts\<id>), and per product settings key the installation
// that owns it (VendorKeys\<key>).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace msi {

inline constexpr wchar_t kProductsKey[] = L"SOFTWARE\\TesselClient\\Installer\\Products\\";
inline constexpr wchar_t kGameProductsKey[] = L"SOFTWARE\\TesselClient\\Installer\\GameProducts\\";
inline constexpr wchar_t kVendorKeysKey[] = L"SOFTWARE\\TesselClient\\Installer\\VendorKeys\\";

bool IsGameId(const std::wstring& id);
std::optional<std::wstring> ReadText(win::HKEY key, const wchar_t* name);
bool WriteText(win::HKEY key, const wchar_t* name, const std::wstring& text);
// The non-empty lines of a record value.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// The game whose installation recorded `product_code`: nullopt when none is recorded, ""
// for one installed without a game.
std::optional<std::wstring> RecordedGameOf(const std::wstring& product_code);
// The product code recorded under game `game_id`, as it stands; "" when none.
std::wstring RecordedProductOf(const std::wstring& game_id);

// An installation as the records know it.
struct Holder {
  std::wstring game;  // "" for one installed without a game
  std::wstring product_code;
  bool outside = false;  // written by no installation that the records know (another program)
};
// Whether `holder` is the installation of `game` (any of its products), or for an
// installation without a game, of the same product.
bool IsSameInstallation(const Holder& holder, const std::wstring& game, const std::wstring& product_code);

// The installation that owns the settings key `vendor_key` (Software\<maker>\<name>): the one
// recorded as its owner or else its KeyWriter (keys written before owners were recorded).
std::optional<Holder> VendorKeyOwner(const std::wstring& vendor_key);
// Who wrote the values below `key` (below the current user): an installation whose recorded
// values lie there, else, when the key holds a value, another program (`outside`).
std::optional<Holder> KeyWriter(const std::wstring& key);
bool RecordVendorKeyOwner(const std::wstring& vendor_key, const Holder& owner);
// Gives the key up when `product_code` owns it.
void ReleaseVendorKey(const std::wstring& vendor_key, const std::wstring& product_code);

// The installation whose record holds the desktop file `file` (a host path, UTF-8).
std::optional<Holder> ShortcutHolder(const std::string& file);

// A product record that an earlier version wrote names no game: it becomes game `game_id`'s
// when its code is the game's "GUID" value, its root the game's "Path" and values it recorded
// lie in the game's own key. The product code adopted, or "".
std::wstring AdoptEarlierRecord(const std::wstring& game_id);

}  // namespace msi
