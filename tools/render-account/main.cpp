// Writes PNGs of the account windows in their main states: screens-account [--skins <folder>]
// <output>. The windows run headless against an in-process simulator and are driven with
// posted input, as a user would.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/setting_store.h"
#include "platform/ui/attribute_text.h"
#include "platform/ui/edit.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_window.h"
#include "ui/account/login_frame.h"
#include "ui/account/message_frame.h"
#include "ui/account/nickname_frame.h"
#include "ui/account/personal_info_wnd.h"
#include "ui/account/register_frame.h"
#include "webservices/account_requests.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace {

using namespace std::chrono_literals;

// Absolute output folder, set in main before any Shot. Every PNG is written under it.
std::filesystem::path output;
// Number of PNGs that could not be written; when non-zero, the exit status is 1.
int failures = 0;

// Dispatches only what is already queued and returns at once. Posted clicks and keys take effect
// here, but replies from workers may arrive later, which is what PumpUntil waits for.
void Pump() {
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

// Keeps dispatching until done is true or 10 s pass, sleeping 2 ms whenever the queue is empty. No
// caller here checks the result, so after a time-out the next shot captures whatever state the
// window has reached.
bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    win::MSG msg;
    if (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE))
      win::DispatchMessageW(&msg);
    else
      std::this_thread::sleep_for(2ms);
  }
  return true;
}

class Driver {
 public:
  explicit Driver(ui::WindowImplBase& window) : window_(window) {}
  // Lays the window out first, so that a control shown only just now has a position for GetPos.
  ui::Control* Find(const wchar_t* name) {
    window_.GetPaintManager().UpdateLayout();
    return window_.GetPaintManager().FindControl(name);
  }
  bool Shown(const wchar_t* name) {
    ui::Control* c = Find(name);
    return c != nullptr && c->IsShown();
  }
  // Aims at the control's centre: a rect from 10 to 90 across and 20 to 40 down is hit at (50,
  // 30). The move before the press gives the control its hover state, as a pointer would. An
  // unknown name does nothing.
  void Click(const wchar_t* name) {
    ui::Control* c = Find(name);
    if (c == nullptr) return;
    const ui::Rect& r = c->GetPos();
    const ui::LPARAM at = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::PostMessageW(window_.GetHWND(), ui::WM_MOUSEMOVE, 0, at);
    win::PostMessageW(window_.GetHWND(), ui::WM_LBUTTONDOWN, 1, at);
    win::PostMessageW(window_.GetHWND(), ui::WM_LBUTTONUP, 0, at);
    Pump();
  }
  // Clicks first to focus the edit, then posts one WM_CHAR for each UTF-16 unit.
  void Type(const wchar_t* name, const std::wstring& text) {
    Click(name);
    for (wchar_t ch : text)
      win::PostMessageW(window_.GetHWND(), ui::WM_CHAR, static_cast<ui::WPARAM>(ch), 0);
    Pump();
  }
  void Shot(const char* file) {
    // Away from every control, so nothing is drawn hot.
    win::PostMessageW(window_.GetHWND(), ui::WM_MOUSELEAVE, 0, 0);
    Pump();
    if (!window_.RenderToPng(output / file)) {
      std::fprintf(stderr, "screens-account: cannot write %s\n", file);
      ++failures;
    }
  }

 private:
  ui::WindowImplBase& window_;
};

// Three login windows in turn share one setting store. The first walks through the empty, error,
// filled, working and wrong-password states. The second signs in the account with
// verify_new_machines and reaches the code layout. The third signs in the account with user_type 2
// and reaches shiftAccountVerLayout.
void Login(platform_sim::Simulator& sim, win::HWND owner) {
  foundation::SettingStore store(L"C:\\render-account\\setting.ini");
  {
    client_ui::CLoginFrameWnd window(store);
    window.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
    Driver d(window);
    d.Shot("login-empty.png");
    d.Click(L"loginButton");
    d.Shot("login-error.png");
    d.Type(L"nameEdit", L"13800138000");
    d.Type(L"passwordEdit", L"parvolo123");
    d.Click(L"isAutologin");
    d.Shot("login-filled.png");
    // A reply delayed by 1.5 s, carrying responseCode 3, is scripted on the account service. This
    // holds the window in its working state long enough for the shot.
    platform_sim::ScriptedReply slow;
    slow.delay = 1500ms;
    slow.body = R"({"responseCode":3,"message":"密码错误"})";
    sim.Script(webservices::kAccountServiceUrl, slow);
    d.Click(L"loginButton");
    // Sending the animation timer tick directly draws a frame of the animation before the shot,
    // rather than waiting for the real timer.
    win::SendMessageW(window.GetHWND(), win::WM_TIMER, client_ui::TIMER_LOGIN_ANIMATION, 0);
    d.Shot("login-working.png");
    PumpUntil([&] { return !d.Shown(L"loginingInterfaceLayout"); });
    d.Shot("login-wrong-password.png");
    win::DestroyWindow(window.GetHWND());
  }
  {
    client_ui::CLoginFrameWnd window(store);
    window.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
    Driver d(window);
    // The edits are emptied before typing, because Type adds characters to whatever the edit
    // already holds.
    if (auto* name = dynamic_cast<ui::Edit*>(d.Find(L"nameEdit"))) name->SetText(L"");
    d.Type(L"nameEdit", L"verify@parvolo.test");
    if (auto* pass = dynamic_cast<ui::Edit*>(d.Find(L"passwordEdit"))) pass->SetText(L"");
    d.Type(L"passwordEdit", L"parvolo123");
    d.Click(L"loginButton");
    PumpUntil([&] { return d.Shown(L"verifyCodeLayout"); });
    // The countdown tick is sent by hand, as with the animation timer, so the shot shows the
    // counting state.
    win::SendMessageW(window.GetHWND(), win::WM_TIMER, client_ui::TIMER_CODE_COUNTDOWN, 0);
    d.Shot("login-code.png");
    d.Type(L"codeEdit", L"000000");
    d.Click(L"loginOK");
    PumpUntil([&] { return d.Shown(L"errorTip"); });
    d.Shot("login-code-wrong.png");
    win::DestroyWindow(window.GetHWND());
  }
  {
    client_ui::CLoginFrameWnd window(store);
    window.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
    Driver d(window);
    if (auto* name = dynamic_cast<ui::Edit*>(d.Find(L"nameEdit"))) name->SetText(L"");
    d.Type(L"nameEdit", L"hk@parvolo.test");
    if (auto* pass = dynamic_cast<ui::Edit*>(d.Find(L"passwordEdit"))) pass->SetText(L"");
    d.Type(L"passwordEdit", L"parvolo123");
    d.Click(L"loginButton");
    PumpUntil([&] { return d.Shown(L"shiftAccountVerLayout"); });
    d.Shot("login-region-notice.png");
    win::DestroyWindow(window.GetHWND());
  }
}

// Invalid username and password values are typed first, and the shot captures the state after
// clicking the code field. Then a valid pair requests a code, and registration is submitted with
// it.
void Register(win::HWND owner) {
  client_ui::RegisterFrame window;
  window.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
  Driver d(window);
  d.Shot("register-empty.png");
  d.Type(L"username", L"12345");
  d.Type(L"password", L"abc");
  d.Click(L"verificationcode");
  d.Shot("register-errors.png");
  if (auto* name = dynamic_cast<ui::Edit*>(d.Find(L"username"))) name->SetText(L"");
  d.Type(L"username", L"new@parvolo.test");
  if (auto* pass = dynamic_cast<ui::Edit*>(d.Find(L"password"))) pass->SetText(L"");
  d.Type(L"password", L"parvolo123");
  d.Click(L"getcode");
  win::SendMessageW(window.GetHWND(), win::WM_TIMER, client_ui::TIMER_REGISTER_COUNTDOWN, 0);
  d.Shot("register-code-sent.png");
  d.Type(L"verificationcode", L"000000");
  d.Click(L"registerButton");
  PumpUntil([&] { return !window.Busy(); });  // the reply comes from a worker
  d.Shot("register-rejected.png");
  win::DestroyWindow(window.GetHWND());
}

// The user id and the MD5 hex digest of the password are set on the window before Create. A
// one-character nickname is then submitted for the second shot.
void Nickname(const std::string& userId, win::HWND owner) {
  client_ui::CNickNameFrame window;
  window.user.userId = userId;
  window.user.password = webservices::Md5Hex("parvolo123");
  window.Create(owner);
  Driver d(window);
  d.Shot("nickname-empty.png");
  d.Type(L"inputEdit", L"帕");
  d.Click(L"okButton");
  d.Shot("nickname-error.png");
  win::DestroyWindow(window.GetHWND());
}

void MessageCentre(const std::string& userId, win::HWND owner) {
  {
    client_ui::CMessageFrame window;
    window.store.userId = userId;
    window.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
    Driver d(window);
    // The Busy waits let each worker's page arrive before the next shot.
    PumpUntil([&] { return !window.Busy(); });  // the first page comes from a worker
    d.Shot("message-centre.png");
    d.Click(L"checkAll");
    d.Shot("message-centre-all-chosen.png");
    d.Click(L"historyMessage");
    PumpUntil([&] { return !window.Busy(); });
    d.Shot("message-centre-history-empty.png");
    win::DestroyWindow(window.GetHWND());
  }
}

// Each window is shot as soon as it is created, with no simulator traffic awaited. The card's
// figures come from MainProc.
void Card(win::HWND owner) {
  auto* card = new client_ui::PersonalInfoWnd;
  card->Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
  Driver d(*card);
  d.Shot("user-card.png");
  win::DestroyWindow(card->GetHWND());
  client_ui::OpenVip notice;
  notice.Create(owner, L"", client_ui::kDialogStyle, client_ui::kDialogExStyle);
  Driver v(notice);
  v.Shot("vip-notice.png");
  win::DestroyWindow(notice.GetHWND());
}

// Stands in for the main window: answers the user card's question with a VIP record.
win::LRESULT MainProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // wparam points to the record to fill, and lparam to an int that receives 7. The message returns
  // 1.
  if (message == foundation::WM_GET_USER_INFO) {
    auto* user = reinterpret_cast<webservices::ClientRequest::UserBasicDataResponse*>(wparam);
    user->nickname = "Walker";
    user->vip = 1;
    user->points = 2680;
    user->level = 3;
    user->exp = 150;
    user->experienceMin = 100;
    user->experienceMax = 199;
    user->code10014 = 36;
    *reinterpret_cast<int*>(lparam) = 7;
    return 1;
  }
  return win::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

// --skins takes the next argument. Any other argument becomes the output folder, and the last one
// wins, so a trailing --skins with no value is itself taken as the output.
int main(int argc, char** argv) {
  std::filesystem::path skins = PARVOLO_SKIN_DIR "/skin";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--skins") == 0 && i + 1 < argc) {
      skins = argv[++i];
    } else {
      output = argv[i];
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: screens-account [--skins <folder>] <output folder>\n");
    return 2;
  }
  output = std::filesystem::absolute(output);
  std::filesystem::create_directories(output);
  // A root folder inside the output is exported through the environment for the run and removed at
  // the end.
  const std::filesystem::path root = output / "root";
  std::filesystem::create_directories(root);
  setenv("PARVOLO_ROOT", root.c_str(), 1);
  ui::PaintManager::SetResourcePath(ui::FromUtf8(std::filesystem::absolute(skins).string()));

  platform_sim::Simulator sim;
  // Both curl and the simulator must start before any endpoint can point at the simulator.
  if (!webservices::InitializeCurl() || !sim.Start()) {
    std::fprintf(stderr, "screens-account: the simulator did not start\n");
    return 1;
  }
  // Every service setting the simulator reports is mapped to its URL before any window exists, so
  // the windows' requests go to the simulator.
  webservices::ServiceEndpoints endpoints;
  for (const auto& [setting, url] : sim.Settings()) endpoints.urls[setting] = url;
  webservices::SetServiceEndpoints(endpoints);
  platform_sim::PublishDemoAccounts(sim);
  // Two extra sign-in users share the demo password digest. One must verify new machines, and the
  // other has user_type 2; the second and third login windows use them.
  platform_sim::SimAccount verify;
  verify.email = "verify@parvolo.test";
  verify.password_digest = webservices::Md5Hex("parvolo123");
  verify.verify_new_machines = true;
  platform_sim::AddSignInUser(sim, verify, {});
  platform_sim::SimAccount hk;
  hk.email = "hk@parvolo.test";
  hk.password_digest = webservices::Md5Hex("parvolo123");
  hk.user_type = 2;
  platform_sim::AddSignInUser(sim, hk, {});
  // User id of a demo account, used by the nickname and message windows.
  const std::string phoneId =
      sim.Family<platform_sim::AccountFamily>()->FindAccount("13800138000")->user_id;

  // A window of the main window's class, answered by MainProc, owns every account window.
  win::WNDCLASSW main_class;
  main_class.lpszClassName = foundation::kMainWindowClassName;
  main_class.lpfnWndProc = MainProc;
  win::RegisterClassW(main_class);
  const win::HWND owner = win::CreateWindowExW(0, foundation::kMainWindowClassName, L"main", 0);

  Login(sim, owner);
  Register(owner);
  Nickname(phoneId, owner);
  MessageCentre(phoneId, owner);
  Card(owner);
  // Login workers may still be running, so the program waits up to 10 s for them before the owner
  // and the simulator go away.
  client_ui::WaitForLoginWorkers(10s);
  win::DestroyWindow(owner);
  sim.Stop();
  std::filesystem::remove_all(root);
  std::printf("screens-account: %s\n", output.c_str());
  return failures == 0 ? 0 : 1;
}
