// The main window's class name and the numbers of its private messages: one table that
// every sender in this program and in the installer programs takes its numbers from.
#pragma once

#include "platform/win/window_types.h"

namespace foundation {

// Other programs and a second instance find the main window by this class.
inline constexpr wchar_t kMainWindowClassName[] = L"VantoParvoloUIMainFrame";

inline constexpr win::UINT WM_MENU_EXIT = 2025;  // 0x7E9
inline constexpr win::UINT WM_MENU_GAME_LIBRARY = 2026;  // 0x7EA
inline constexpr win::UINT WM_MENU_SHOP = 2027;  // 0x7EB
inline constexpr win::UINT WM_MENU_NEWS = 2028;  // 0x7EC
inline constexpr win::UINT WM_MENU_TOPICS = 2029;  // 0x7ED
inline constexpr win::UINT WM_MENU_SETTINGS = 2030;  // 0x7EE
inline constexpr win::UINT WM_MENU_MY_GAMES = 2031;  // 0x7EF
inline constexpr win::UINT WM_NICKNAME_SET = 2124;  // 0x84C
inline constexpr win::UINT WM_SHOW_REGISTER = 33769;  // 0x83E9
inline constexpr win::UINT WM_SHOW_SETTINGS = 34768;  // 0x87D0
inline constexpr win::UINT WM_SHOW_ACCOUNT_PAGE = 34769;  // 0x87D1
inline constexpr win::UINT WM_OPEN_CUSTOMER_SERVICE = 34770;  // 0x87D2
inline constexpr win::UINT WM_EXIT = 34771;  // 0x87D3
inline constexpr win::UINT WM_LOGOUT = 34772;  // 0x87D4
inline constexpr win::UINT WM_SHOW_LOGIN = 34773;  // 0x87D5
inline constexpr win::UINT WM_SHOW_NICKNAME = 34774;  // 0x87D6
// Installing and uninstalling: wParam the game id, lParam 1 installed, 0 not.
inline constexpr win::UINT WM_INSTALL_FINISHED = 34778;  // 0x87DA
inline constexpr win::UINT WM_UNINSTALL_FINISHED = 34779;  // 0x87DB
// Also the codes of the WM_COPYDATA messages sent to the outside platform program.
inline constexpr win::UINT WM_USER_LOGGED_IN = 34780;  // 0x87DC
inline constexpr win::UINT WM_TRAY_NOTIFY = 34781;  // 0x87DD
inline constexpr win::UINT WM_SELECT_GAME = 34783;  // 0x87DF
inline constexpr win::UINT WM_GAME_STARTED = 34786;  // 0x87E2
inline constexpr win::UINT WM_GAME_EXITED = 34799;  // 0x87EF
inline constexpr win::UINT WM_ADD_TO_DOWNLOAD_CENTRE = 34800;  // 0x87F0
// wParam the game id, lParam a std::string* page address or 0.
inline constexpr win::UINT WM_RUN_OR_INSTALL_GAME = 34801;  // 0x87F1
// wParam points at a std::string holding the page address (valid while the send runs).
inline constexpr win::UINT WM_OPEN_GAME_PAGE = 34802;  // 0x87F2
inline constexpr win::UINT WM_WEB_LOGIN_FINISHED = 34804;  // 0x87F4
inline constexpr win::UINT WM_OPEN_IN_MAIN_BROWSER = 34806;  // 0x87F6
inline constexpr win::UINT WM_VIEW_GAME = 34808;  // 0x87F8
inline constexpr win::UINT WM_CLOSE_DOWNLOAD_CENTRE = 34810;  // 0x87FA
inline constexpr win::UINT WM_SHOW_ABOUT = 34811;  // 0x87FB
inline constexpr win::UINT WM_GAME_FILES_DAMAGED = 34812;  // 0x87FC
inline constexpr win::UINT WM_QUERY_IS_LOGIN = 34814;  // 0x87FE
inline constexpr win::UINT WM_QUERY_THIS_USER = 34815;  // 0x87FF
inline constexpr win::UINT WM_QUERY_GAME_INSTALLED = 34816;  // 0x8800
inline constexpr win::UINT WM_QUERY_ALL_INSTALLED = 34817;  // 0x8801
inline constexpr win::UINT WM_QUERY_GAME_STATUS = 34818;  // 0x8802
inline constexpr win::UINT WM_QUERY_ENVIRONMENT_INSTALLED = 34819;  // 0x8803
inline constexpr win::UINT WM_QUERY_HARDWARE_CONFIG = 34820;  // 0x8804
inline constexpr win::UINT WM_QUERY_ALL_ENVIRONMENT_STATUS = 34821;  // 0x8805
inline constexpr win::UINT WM_QUERY_GAME_BACKGROUND = 34822;  // 0x8806
inline constexpr win::UINT WM_RUN_GAME = 34823;  // 0x8807
inline constexpr win::UINT WM_MENU_GAME_TOPIC = 34824;  // 0x8808
inline constexpr win::UINT WM_GAME_SETTINGS = 34825;  // 0x8809
inline constexpr win::UINT WM_OPEN_GAME_FOLDER = 34826;  // 0x880A
inline constexpr win::UINT WM_UNINSTALL_GAME = 34828;  // 0x880C
inline constexpr win::UINT WM_CREATE_SHORTCUT = 34829;  // 0x880D
// The number of downloads changed: the badge is redrawn. wParam and lParam 0.
inline constexpr win::UINT WM_DOWNLOAD_COUNT_CHANGED = 34840;  // 0x8818
inline constexpr win::UINT WM_GAME_TILE_MASKS = 34843;  // 0x881B
inline constexpr win::UINT WM_SHOW_MESSAGE_CENTRE = 34844;  // 0x881C
inline constexpr win::UINT WM_BROWSER_LOADING = 36768;  // 0x8FA0
inline constexpr win::UINT WM_SHOW_PREREQUISITES = 36769;  // 0x8FA1
inline constexpr win::UINT WM_SHOW_CLEANUP = 36771;  // 0x8FA3
inline constexpr win::UINT WM_SHOW_GAME_TOOLS = 36772;  // 0x8FA4
inline constexpr win::UINT WM_INSTALLER_DONE = 36773;  // 0x8FA5
inline constexpr win::UINT WM_GET_USER_INFO = 36774;  // 0x8FA6
inline constexpr win::UINT WM_OPEN_ACCOUNT_CENTRE = 36775;  // 0x8FA7
inline constexpr win::UINT WM_OPEN_PASSWORD_PAGE = 36776;  // 0x8FA8
inline constexpr win::UINT WM_OPEN_POINTS_PAGE = 36777;  // 0x8FA9
inline constexpr win::UINT WM_PAGE_CHANGE_TAB = 36778;  // 0x8FAA
inline constexpr win::UINT WM_SHOW_NO_TORRENT = 36780;  // 0x8FAC
inline constexpr win::UINT WM_DELETE_GAME = 36781;  // 0x8FAD

// Numbers of our own choosing, outside the table above.
// A change of the recent-games list: wParam the event kind (0 front, 1 appended, 2 removed),
// lParam the game id.
inline constexpr win::UINT WM_RECENT_GAMES_CHANGED = 34864;  // 0x8830
// Opens the download centre over the main window unless it is open already.
inline constexpr win::UINT WM_OPEN_DOWNLOAD_CENTRE = 34865;  // 0x8831
// The run-or-install worker hands its window work to the main thread: wParam the game id,
// lParam the record's status after its refresh.
inline constexpr win::UINT WM_RUN_OR_INSTALL_RESULT = 34866;  // 0x8832
// The login window's worker hands the signed-in record to the main thread (sent): wParam a
// pointer to the user record, valid while the send runs; lParam 0.
inline constexpr win::UINT WM_LOGIN_RECORD = 34867;  // 0x8833
// The update check before a game starts, made by a worker: wParam the game id, lParam 1 when
// a newer package was offered, 0 when the game starts as it is.
inline constexpr win::UINT WM_GAME_UPDATE_CHECKED = 34868;  // 0x8834
// A download asked for on the main thread did not start for lack of disk space: wParam the
// product id.
inline constexpr win::UINT WM_DOWNLOAD_NO_SPACE = 34869;  // 0x8835
// A record asked for by AddToDownloadCentre was looked up (and its icon cached) by a worker:
// wParam the product id, lParam the product type.
inline constexpr win::UINT WM_DOWNLOAD_RECORD_READY = 34880;  // 0x8840
// The signed-in user's data was loaded by a worker; the head picture waits in the client core.
inline constexpr win::UINT WM_USER_DATA_LOADED = 34881;  // 0x8841
// The main window's own requests (the user's points, level and bought games, the message
// count, the single-login check, the news list) ended on its worker: wParam and lParam 0; the
// window applies the answers that came.
inline constexpr win::UINT WM_WINDOW_REQUESTS_DONE = 34882;  // 0x8842
// A package's installer could not be started (posted): wParam the product id, lParam the
// Windows error of the start, or the exit code of Caskel or Tarrow when it could not work.
inline constexpr win::UINT WM_INSTALLER_NOT_STARTED = 34883;  // 0x8843
// A download asked for did not start for another cause (posted): wParam the product id,
// lParam the product type in the high 16 bits and the AddDownload result in the low ones.
inline constexpr win::UINT WM_DOWNLOAD_NOT_STARTED = 34888;  // 0x8848
// A second instance's command line, taken from its WM_COPYDATA, is carried out: wParam and
// lParam 0 (the window keeps the texts in order).
inline constexpr win::UINT WM_RUN_COMMAND_LINE = 34890;  // 0x884A
// The name of a game of the catalogue (sent): wParam points at a std::wstring that receives it
// (left empty for a game the catalogue does not hold), lParam the game id.
inline constexpr win::UINT WM_QUERY_GAME_NAME = 34895;  // 0x884F

// Messages of other windows that the main program sends.
// Closes a download tip window (class kDownloadTipClassName).
inline constexpr win::UINT WM_CLOSE_DOWNLOAD_TIP = 34841;  // 0x8819
inline constexpr wchar_t kDownloadTipClassName[] = L"DownloadTipWndFBADEAC0-E76A-4AFF-B3F0-F24CD8E8AD1D";
// The request workers of the account windows post these to their own windows when the
// request has ended (wParam and lParam 0; the window takes the result from the worker).
inline constexpr win::UINT WM_REGISTER_REPLY = 34870;  // 0x8836
inline constexpr win::UINT WM_NICKNAME_REPLY = 34871;  // 0x8837
inline constexpr win::UINT WM_MESSAGE_PAGE_REPLY = 34872;  // 0x8838
inline constexpr win::UINT WM_MESSAGE_DELETE_REPLY = 34873;  // 0x8839
inline constexpr win::UINT WM_MESSAGE_READ_REPLY = 34874;  // 0x883A
// The step messages that the sliding windows' workers post to their own windows.
inline constexpr win::UINT WM_SLIDING_NOTICE_STEP = 78918;  // 0x13446
inline constexpr win::UINT WM_SLIDING_PANEL_STEP = 78919;  // 0x13447
inline constexpr win::UINT WM_SLIDING_TOAST_STEP = 78920;  // 0x13448

}  // namespace foundation
