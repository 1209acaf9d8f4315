#include "ui/account/message_frame.h"

#include <gtest/gtest.h>

#include "foundation/detached_thread.h"
#include "foundation/main_window_messages.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "webservices/service_settings.h"
#include "tests/ui/account/window_driver.h"
#include "tools/platform-sim/account_users.h"
#include "ui/account/account_dialogs.h"
#include "ui/account/account_window.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_urls.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::Serve;
using test_support::WindowDriver;

class MessageCentre : public testing::Test {
 protected:
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    ASSERT_TRUE(test_support::StartSimulatedServices(sim));
    test_support::UseShortTimeouts();
  }
  void TearDown() override {
    window.reset();
    test_support::StopSimulatedServices(sim);
  }
  void Seed(int unread, int fromService = 0, int read = 0) {
    platform_sim::UserCentreUser user;
    user.user_id = "100001";
    user.password = "digest";
    user.messages = platform_sim::NumberedMessages(unread, fromService);
    auto history = platform_sim::NumberedMessages(read, 0, 100);
    for (auto& m : history) m.is_read = true;
    user.messages.insert(user.messages.end(), history.begin(), history.end());
    sim.Family<platform_sim::UserCentreFamily>()->AddUser(user);
  }
  WindowDriver& Open() {
    window = std::make_unique<CMessageFrame>();
    window->store.userId = "100001";
    EXPECT_NE(window->Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
    hwnd = window->GetHWND();
    driver = std::make_unique<WindowDriver>(*window);
    Settle();
    return *driver;
  }
  // Serves until the window's request worker has handed its reply over.
  void Settle() { EXPECT_TRUE(Serve([&] { return !window->Busy(); })); }
  // The list's rows, see-more row included.
  int Rows() { return driver->As<CMessageLayout>(L"messageList")->GetCount(); }
  ui::Container* Row(int i) {
    return dynamic_cast<ui::Container*>(driver->As<CMessageLayout>(L"messageList")->GetItemAt(i));
  }
  bool HasSeeMore() { return driver->Control(L"seeMoreMsg") != nullptr; }
  // The wheel turned down far enough to show the last row.
  void ScrollToEnd() {
    win::SendMessageW(hwnd, WM_MOUSEWHEEL, static_cast<ui::WPARAM>(0xFFFF & -1200) << 16,
                      ui::MakePointParam(400, 400));
  }
  void SeeMore() {
    ScrollToEnd();
    driver->Click(L"seeMoreMsg");
    Settle();
  }
  // The positions asked for by the list requests, in order.
  std::vector<std::string> ListRequests() {
    std::vector<std::string> asked;
    for (const auto& r : sim.RequestsTo(webservices::kCustomerServiceDataUrl)) {
      const size_t s = r.body.find("Sidx");
      if (s != std::string::npos) asked.push_back(r.body.substr(s, 24));
    }
    return asked;
  }
  int EditRequests(const char* code) {
    int n = 0;
    for (const auto& r : sim.RequestsTo(webservices::kCustomerServiceEditUrl))
      n += r.body.find(code) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Closed() { return !win::IsWindow(hwnd); }

  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  test_support::RecordingWindow main{foundation::kMainWindowClassName};
  std::unique_ptr<CMessageFrame> window;
  std::unique_ptr<WindowDriver> driver;
  win::HWND hwnd = nullptr;
};

TEST_F(MessageCentre, NoUnreadMessagesShowsNoMessage) {
  Seed(0);
  WindowDriver& d = Open();
  EXPECT_TRUE(d.Shown(L"noMessage"));
  EXPECT_EQ(Rows(), 0);
}

TEST_F(MessageCentre, FiveMessagesArePagedThreeAtATime) {
  Seed(5);
  WindowDriver& d = Open();
  EXPECT_EQ(Rows(), 4);
  ASSERT_TRUE(HasSeeMore());
  EXPECT_EQ(d.Text(L"messageText0"), L"第1条消息：欢迎使用帕沃洛游戏平台。");
  SeeMore();
  EXPECT_EQ(Rows(), 6);
  EXPECT_EQ(window->ShownNew().size(), 5u);
  SeeMore();
  EXPECT_EQ(Rows(), 5);
  EXPECT_FALSE(HasSeeMore());
  EXPECT_FALSE(d.Shown(L"noMessage"));
}

TEST_F(MessageCentre, DeletionsShiftTheNextPage) {
  Seed(9);
  WindowDriver& d = Open();
  SeeMore();  // two pages fetched
  win::SendMessageW(hwnd, WM_MOUSEWHEEL, static_cast<ui::WPARAM>(1200) << 16, 0);
  EXPECT_EQ(d.As<CMessageLayout>(L"messageList")->ScrollOffset(), 0);
  d.Click(L"deleteMessage0");
  Settle();
  d.Click(L"deleteMessage1");  // rows keep the names of their first fill
  Settle();
  EXPECT_EQ(EditRequests("20001"), 2);
  EXPECT_EQ(window->ShownNew().size(), 4u);
  SeeMore();
  const auto asked = ListRequests();
  ASSERT_EQ(asked.size(), 3u);
  // 2 pages x 3 - 2 deleted: positions 4 to 7.
  EXPECT_EQ(asked[2].substr(0, 20), R"(Sidx":"4","Eidx":"7")");
  EXPECT_EQ(window->ShownNew().size(), 7u);
}

TEST_F(MessageCentre, ServiceMessagesShowTheirIconAndTheSiteLink) {
  test_support::ScopedRecordingShell shell;
  webservices::ServiceEndpoints endpoints;
  for (const auto& [setting, url] : sim.Settings()) endpoints.urls[setting] = url;
  endpoints.urls["CustomerServiceSiteUrl"] = "http://kf.parvolo.test/";
  webservices::SetServiceEndpoints(endpoints);
  Seed(2, 1);
  WindowDriver& d = Open();
  EXPECT_EQ(d.Control(L"messageLogo0")->GetBkImage(), L"file='MessageWnd/kf_ico.png'");
  EXPECT_EQ(d.Control(L"messageLogo1")->GetBkImage(), L"file='MessageWnd/xt_ico.png'");
  EXPECT_TRUE(d.Shown(L"seeMessage0"));
  EXPECT_FALSE(d.Shown(L"seeMessage1"));
  EXPECT_TRUE(d.Shown(L"ReplyMessage0"));
  EXPECT_EQ(d.Text(L"ReplyMessage0"), L" 回复我的问题：下载速度很慢怎么办？");
  EXPECT_FALSE(d.Shown(L"ReplyMessage1"));
  d.Click(L"seeMessage0");
  ASSERT_EQ(shell->Opened().size(), 1u);
  EXPECT_EQ(shell->Opened()[0], L"http://kf.parvolo.test/Customer/HomeIndex.aspx");
}

TEST_F(MessageCentre, ClosingMarksExactlyTheShownNewMessagesRead) {
  Seed(5);
  WindowDriver& d = Open();
  d.Click(L"closeButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }));
  EXPECT_EQ(EditRequests("20002"), 3);
  EXPECT_EQ(window->store.markResult, 1);
  const auto user = sim.Family<platform_sim::UserCentreFamily>()->User("100001");
  int read = 0;
  for (const auto& m : user->messages) read += m.is_read ? 1 : 0;
  EXPECT_EQ(read, 3);
}

TEST_F(MessageCentre, ChosenAndAllDeletion) {
  Seed(3, 0, 2);
  WindowDriver& d = Open();
  d.Click(L"chooseMessage0");
  d.Click(L"chooseMessage2");
  d.Click(L"deteleMessage");
  Settle();
  EXPECT_EQ(window->ShownNew().size(), 1u);
  EXPECT_EQ(EditRequests("20001"), 2);
  EXPECT_EQ(window->ShownNew()[0].content, L"第2条消息：欢迎使用帕沃洛游戏平台。");
  EXPECT_EQ(Rows(), 2);
  // The history view loads its own first page; all of it goes.
  d.Click(L"historyMessage");
  Settle();
  EXPECT_EQ(window->View(), 1);
  EXPECT_EQ(window->ShownHistory().size(), 2u);
  d.Click(L"checkAll");
  EXPECT_TRUE(dynamic_cast<ui::Option*>(Row(0)->GetItemAt(0))->IsSelected());
  d.Click(L"deteleMessage");
  Settle();
  EXPECT_TRUE(window->ShownHistory().empty());
  EXPECT_TRUE(d.Shown(L"noMessage"));
  EXPECT_FALSE(d.Selected(L"checkAll"));
  // Back to the new messages: the one left is still there.
  d.Click(L"newMessage");
  EXPECT_EQ(window->ShownNew().size(), 1u);
  EXPECT_FALSE(d.Shown(L"noMessage"));
}

TEST_F(MessageCentre, ARefusedDeletionKeepsTheRow) {
  Seed(2);
  platform_sim::ScriptedReply refuse;
  refuse.body = "false";
  refuse.body_contains = "20001";
  sim.Script(webservices::kCustomerServiceEditUrl, refuse);
  WindowDriver& d = Open();
  d.Click(L"deleteMessage1");
  Settle();
  EXPECT_EQ(window->ShownNew().size(), 2u);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(window->store.unread.size(), 1u);  // the store's entry goes all the same
}

TEST_F(MessageCentre, NoReplyOnTheFirstPageShowsNoMessage) {
  Seed(5);
  platform_sim::ScriptedReply drop;
  drop.delivery = platform_sim::Delivery::DropConnection;
  drop.use = platform_sim::ScriptUse::Always;
  sim.Script(webservices::kCustomerServiceDataUrl, drop);
  WindowDriver& d = Open();
  EXPECT_TRUE(d.Shown(L"noMessage"));
  EXPECT_EQ(Rows(), 0);
}

TEST_F(MessageCentre, MalformedPagesNeverCrash) {
  Seed(0);
  platform_sim::ScriptedReply odd;
  odd.body = R"([{"BM_Id":"x","BM_Title":7,"BM_Content":null},3,"text"])";
  sim.Script(webservices::kCustomerServiceDataUrl, odd);
  WindowDriver& d = Open();
  // Whatever the page made of it, the window stands and can close.
  d.Click(L"closeButton");
  EXPECT_TRUE(Serve([&] { return Closed(); }));
}

// The list comes on a worker: while a slow page is on its way the window answers (the wheel
// scrolls, the view switches), and closing it meanwhile drops the page.
TEST_F(MessageCentre, ASlowPageLeavesTheWindowResponsiveAndClosingDropsIt) {
  Seed(5);
  platform_sim::ScriptedReply slow;
  slow.body = "[]";
  // Held until the window is closed; a window that waited for it would wait out the
  // request's total time.
  slow.held = true;
  constexpr auto kTransferTimeout = 20s;
  test_support::UseShortTimeouts(kTransferTimeout);
  // Only the first page: the unread count asked at closing goes to the same service.
  slow.body_contains = R"("Sidx":"0","Eidx":"3")";
  sim.Script(webservices::kCustomerServiceDataUrl, slow);
  window = std::make_unique<CMessageFrame>();
  window->store.userId = "100001";
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_NE(window->Create(main.hwnd, L"", kDialogStyle, kDialogExStyle), nullptr);
  hwnd = window->GetHWND();
  driver = std::make_unique<WindowDriver>(*window);
  EXPECT_LT(std::chrono::steady_clock::now() - opened, kTransferTimeout / 2);  // the page did not hold it up
  EXPECT_TRUE(window->Busy());
  ScrollToEnd();
  driver->Click(L"historyMessage");
  EXPECT_EQ(window->View(), 1);
  driver->Click(L"closeButton");
  ASSERT_TRUE(Serve([&] { return Closed(); }, 30s));
  // The page comes and is dropped: its worker ends and nothing reaches the window.
  sim.ReleaseHeldReplies();
  ASSERT_TRUE(foundation::WaitForDetachedThreads(30s));
  test_support::PumpPending();
  EXPECT_TRUE(window->ShownNew().empty());
}

TEST_F(MessageCentre, TheOpenerReportsTheUnreadCountAfterward) {
  Seed(5);
  ui::SetModalHook([&](ui::WindowBase& w) { w.Close(1); });
  const int unread = RunMessageCentre(main.hwnd, "100001");
  ui::SetModalHook(nullptr);
  EXPECT_GT(unread, 0);
}

}  // namespace
}  // namespace client_ui
