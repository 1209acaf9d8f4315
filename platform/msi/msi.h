// Installing Windows Installer packages with the installer's calls and meanings: the
// internal and external user interface and the installation of a package with a property
// command line. The package is read with libmsi, its cabinets with libgcab.
//
// Carried out: the Directory table (a directory whose id is a property given on the command
// line, such as GAMEPATH, lies there), the File table from embedded or external cabinets,
// the Registry table into our registry (only the game's own per-game key, its product's
// uninstall entry and its product's settings key Software\<Manufacturer>\<ProductName> below
// HKEY_CURRENT_USER; any other row refuses the package), and the Shortcut table as desktop entries in the
// user's desktop folder. Every file must land inside the folder of a directory property
// given on the command line. Refused before anything is written, with an error message:
// custom actions, services, COM and file-type registration, environment, ini-file, font and
// ODBC tables, uncompressed source files. A failure or a cancel takes back everything the
// installation wrote; a finished installation is recorded (below
// HKEY_CURRENT_USER\SOFTWARE\TesselClient\Installer\Products\<ProductCode>) for its removal,
// and its product code under its game. A product code, a product settings key or a desktop
// file that another installation holds refuses the package; the first installation to write a
// settings key owns it until its removal.
#pragma once

#include <optional>
#include <string>

namespace msi {

using UINT = unsigned;

// Results.
inline constexpr UINT ERROR_SUCCESS = 0;
inline constexpr UINT ERROR_INSTALL_USEREXIT = 1602;
inline constexpr UINT ERROR_INSTALL_FAILURE = 1603;
inline constexpr UINT ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
inline constexpr UINT ERROR_INSTALL_PACKAGE_INVALID = 1620;
inline constexpr UINT ERROR_INVALID_COMMAND_LINE = 1639;

// User-interface levels.
inline constexpr int INSTALLUILEVEL_NOCHANGE = 0;
inline constexpr int INSTALLUILEVEL_DEFAULT = 1;
inline constexpr int INSTALLUILEVEL_NONE = 2;
inline constexpr int INSTALLUILEVEL_BASIC = 3;
inline constexpr int INSTALLUILEVEL_REDUCED = 4;
inline constexpr int INSTALLUILEVEL_FULL = 5;

// Message types (the top byte of a message's type).
inline constexpr UINT INSTALLMESSAGE_FATALEXIT = 0x00000000;
inline constexpr UINT INSTALLMESSAGE_ERROR = 0x01000000;
inline constexpr UINT INSTALLMESSAGE_WARNING = 0x02000000;
inline constexpr UINT INSTALLMESSAGE_USER = 0x03000000;
inline constexpr UINT INSTALLMESSAGE_INFO = 0x04000000;
inline constexpr UINT INSTALLMESSAGE_ACTIONSTART = 0x08000000;
inline constexpr UINT INSTALLMESSAGE_ACTIONDATA = 0x09000000;
inline constexpr UINT INSTALLMESSAGE_PROGRESS = 0x0A000000;
inline constexpr UINT INSTALLMESSAGE_COMMONDATA = 0x0B000000;
inline constexpr UINT INSTALLMESSAGE_SHOWDIALOG = 0x0E000000;

// Answers of a handler.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The external handler: the answer to the message, 0 when it leaves the message alone.
using INSTALLUI_HANDLERW = int (*)(void* context, UINT message_type, const wchar_t* message);

// The level of the internal user interface (there is no window either way); the previous one.
int MsiSetInternalUI(int level, void* window);
// The handler gets the messages whose bit (1 << type) is set in `filter`; the previous handler.
// Process-wide, as on Windows.
INSTALLUI_HANDLERW MsiSetExternalUIW(INSTALLUI_HANDLERW handler, UINT filter, void* context);
// Installs the package (a Windows path) with the properties of the command line
// ("NAME=value NAME2=\"value with blanks\"").
// Without a game its Registry rows may write the product's uninstall entry only.
UINT MsiInstallProductW(const wchar_t* package_path, const wchar_t* command_line);
// The same for the package of game `game_id`, whose per-game key it may write too.
UINT MsiInstallGameProductW(const wchar_t* package_path, const wchar_t* command_line, const wchar_t* game_id);

inline constexpr UINT ERROR_UNKNOWN_PRODUCT = 1605;
inline constexpr UINT ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr int INSTALLLEVEL_DEFAULT = 0;
inline constexpr int INSTALLSTATE_ABSENT = 2;

// Changes an installed product (its ProductCode); only INSTALLSTATE_ABSENT is carried out:
// the files, desktop entries and registry values that its installation recorded are removed,
// with the folders they leave empty up to the installation folder. Files the product did not
// install stay. ERROR_UNKNOWN_PRODUCT when no installation of it is recorded.
UINT MsiConfigureProductW(const wchar_t* product_code, int install_level, int install_state);

// The product code that the installation for game `game_id` recorded from its package
// (its ProductCode property), never a value the package wrote; "" when none is installed.
// A product that an earlier version recorded without its game is taken up here once: see
// AdoptEarlierRecord in product_records.h.
std::wstring InstalledProductOfGame(const std::wstring& game_id);

// The text of an installer error number, as the installer's message library gives it; none
// for a number it does not know.
std::optional<std::wstring> InstallerMessageText(UINT error_number);

}  // namespace msi
