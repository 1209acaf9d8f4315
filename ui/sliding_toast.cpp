/*
 * Runs the toast that reports an installed game. InitWindow starts a 10 ms worker, reads the
 * game's name and icon from the registry, and places the window just off the right edge of the
 * screen. Each step passes the cursor test to ToastSlide, moves the window to the slide's x and y,
 * and shows it, or hides and closes it when the slide ends. Pointer and close messages go to the
 * shared handler. The close and view buttons both request a close; the view button also asks the
 * shell to open the game's page.
 */
#include "ui/sliding_toast.h"

#include <glog/logging.h>

#include <chrono>

#include "foundation/main_window_messages.h"
#include "foundation/safe_sprintf.h"
#include "games/game_registry.h"
#include "platform/ui/screen_metrics.h"
#include "platform/win/process.h"
#include "platform/win/window_manager.h"
#include "ui/sliding_window.h"

namespace client_ui {
namespace {
// The toast has a caption and system menu, and it is a top-level popup rather than a child window.
constexpr ui::DWORD WS_CAPTION_STYLE = ui::WS_CAPTION | ui::WS_SYSMENU;
}  // namespace

SlidingBottomShow::SlidingBottomShow(int gameId)
    : gameId(gameId), manager(std::make_unique<Slid_manager::CThreadManager>()) {}

SlidingBottomShow::~SlidingBottomShow() { manager.reset(); }

void SlidingBottomShow::InitWindow() {
  const ui::Size client = GetClientSize();
  startRect = {0, 0, client.cx, client.cy};
  // The worker starts before the skin controls are read, but every step needs startRect, so
  // startRect is filled first.
  manager->Start({std::chrono::milliseconds(10), foundation::WM_SLIDING_TOAST_STEP}, GetHWND());
  gamename = GetPaintManager().FindControlAs<ui::Label>(L"gamename");
  gamepicture = GetPaintManager().FindControl(L"gamepicture");
  // The game has to be loaded before the label text and the picture are set below.
  LoadGame();
  // Placement needs startRect.bottom as the height, so it follows the size read above.
  PlaceAtScreenEdge();
  if (gamename != nullptr) {
    // The label shows the game name in title brackets, followed by a message that installation has
    // finished; an unknown game leaves the name empty.
    gamename->SetText(foundation::SafeSprintf(L"《%s》  已经安装完成!", gameName));
  }
  if (gamepicture != nullptr) gamepicture->SetBkImage(picture);
}

void SlidingBottomShow::LoadGame() {
  games::GameRegistry& registry = games::GameRegistry::Instance();
  // The lock is held while the name and icon path are copied out of the registry entry.
  auto lock = registry.Lock();
  if (const games::GameInfo* game = registry.FindGame(gameId)) {
    gameName = game->gameName;
    picture = game->icon.filePath;
  } else {
    LOG(WARNING) << "installed-game toast: game " << gameId << " is not in the registry";
  }
}

void SlidingBottomShow::PlaceAtScreenEdge() {
  const ui::Point start =
      ToastStartPosition(ui::GetScreenRect(), ui::GetScreenWorkArea(), startRect.bottom);
  // screenWidth is the right edge of the work area, or of the screen if that is further left, and
  // ToastSlide::Step uses it as screenRight.
  screenWidth = start.x;
  // screenHeight is stored as the lowest bottom the toast may have; the code here does not read
  // it.
  screenHeight = start.y + startRect.bottom;
  slide.x = start.x;
  slide.y = start.y;
  // Off screen until the first step shows it.
  MoveWindow({slide.x, slide.y, slide.x + startRect.right, slide.y + startRect.bottom});
}

bool SlidingBottomShow::IsCursorOver() const {
  const ui::Point p = ui::GetCursorPos();
  const ui::Rect r = GetWindowRect();
  // All four edges count as inside, so a cursor on the border holds the toast open.
  return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

void SlidingBottomShow::OnStep() {
  slide.Step(screenWidth, startRect.right, IsCursorOver());
  MoveWindow({slide.x, slide.y, slide.x + startRect.right, slide.y + startRect.bottom});
  EndSlideStep(*this, slide.visible);
}

ui::LRESULT SlidingBottomShow::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam,
                                                   ui::LPARAM, bool& handled) {
  if (message == foundation::WM_SLIDING_TOAST_STEP) {
    if (slide.visible != 0) OnStep();
    handled = true;
    return 0;
  }
  handled = HandleSlidingPointer(GetHWND(), message, wparam, slide, hover, *manager);
  return 0;
}

void SlidingBottomShow::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  const std::wstring& name = notification.sender->GetName();
  if (name == L"closebtnslid") {
    slide.RequestClose();
  } else if (name == L"btnsee") {
    // The toast slides out whether or not the shell manages to open the page.
    slide.RequestClose();
    const std::wstring address = foundation::SafeSprintf(L"tesselclient://viewgame/?id=%d", gameId);
    const int result = win::ShellExecute(L"open", address, L"", L"", win::SW_SHOW);
    // ShellExecute returns a value of 32 or less on failure; the toast is already closing either
    // way.
    if (result <= 32) LOG(WARNING) << "installed-game toast: the shell did not open the game page, error " << result;
  }
}

win::HWND OpenInstalledToast(int gameId) {
  auto* toast = new SlidingBottomShow(gameId);
  const win::HWND hwnd = toast->Create(
      nullptr, L"", ui::WS_POPUP | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN | WS_CAPTION_STYLE, 0);
  if (hwnd == nullptr) {
    // The object is freed here, because OnFinalMessage never runs for a window that was not
    // created.
    delete toast;
    LOG(ERROR) << "installed-game toast: the window could not be created (skin SlidingBottomWnd.xml)";
    return nullptr;
  }
  return hwnd;
}

}  // namespace client_ui
