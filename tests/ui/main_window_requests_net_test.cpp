// The main window's own requests against a slow simulator on 127.0.0.1: the points at sign-in,
// the message mark at sign-in, the user refresh (points, level, VIP flag, bought games), the
// message check, the single-login check and the slogan's news list. Each is asked on the window's worker; the window goes on serving its messages,
// the answer is shown when it comes, and a window gone meanwhile drops it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/main_window_messages.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/families/user_centre_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;

constexpr char kUserId[] = "player%40mail";
// The requests' total time: a window that waited for a held reply would wait this long.
constexpr auto kTransferTimeout = 20s;

enum class Trigger { kSignIn, kUserRefreshTimer, kMessageCheckTimer, kOnlineCheckTimer, kSloganTimer };

class MainWindowRequests;

struct RequestCase {
  const char* name;
  Trigger trigger;
  std::string_view slowService;  // the setting of the service whose reply is slow
  const char* bodyContains;
  const char* slowBody;
  std::function<bool(MainWindowRequests&)> shown;  // the answer is on the window
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class MainWindowRequests : public MainWindowTest, public testing::WithParamInterface<RequestCase> {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts(kTransferTimeout);
    users_ = simulator_.Family<platform_sim::UserCentreFamily>();
    ASSERT_NE(users_, nullptr);
    platform_sim::UserCentreUser user;
    user.user_id = kUserId;
    user.points = 1234;
    user.level = 3;
    user.vip_type = 1;
    user.shop_games = {10001, 10002};
    users_->AddUser(user);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    test_support::StopSimulatedServices(simulator_);
    webservices::SetTransferSettings({});
  }

  // The login window's hand-over, then its close.
  void SignIn() {
    UserRecord user;
    user.status = 1;
    user.nickname = "Ace";
    user.userIdEncoded = kUserId;
    user.level = 1;
    win::SendMessageW(window_->GetHWND(), foundation::WM_LOGIN_RECORD, reinterpret_cast<win::WPARAM>(&user), 0);
    window_->ShowLogin(0);
    Pump();
  }
  void Start(Trigger trigger) {
    switch (trigger) {
      case Trigger::kSignIn:
        SignIn();
        break;
      case Trigger::kUserRefreshTimer:
        win::SendMessageW(window_->GetHWND(), win::WM_TIMER, TIMER_USER_REFRESH, 0);
        break;
      case Trigger::kMessageCheckTimer:
        win::SendMessageW(window_->GetHWND(), win::WM_TIMER, TIMER_MESSAGE_CHECK, 0);
        break;
      case Trigger::kOnlineCheckTimer:
        win::SendMessageW(window_->GetHWND(), win::WM_TIMER, TIMER_ONLINE_CHECK, 0);
        break;
      case Trigger::kSloganTimer:
        win::SendMessageW(window_->GetHWND(), win::WM_TIMER, TIMER_SLOGAN, 0);
        break;
    }
  }
  // Signed in with the answers of the sign-in shown; the user's state then changes on the
  // services.
  void SignInBeforehand() {
    SignIn();
    ASSERT_TRUE(test_support::PumpUntil([&] { return PointsShown() == L"1234"; }, 20s));
    platform_sim::UserCentreUser user = *users_->User(kUserId);
    user.points = 2000;
    user.level = 12;
    user.vip_type = 0;
    user.messages.push_back({7, "box", "2026-12-15 01:00:00", "欢迎", "内容", "问题", false});
    users_->AddUser(user);
  }
  // The reply is held until the test lets it go.
  void ScriptHeldReply(const RequestCase& c) {
    platform_sim::ScriptedReply slow;
    slow.held = true;
    slow.content_type = "application/json; charset=utf-8";
    slow.body = c.slowBody;
    slow.body_contains = c.bodyContains;
    ASSERT_TRUE(simulator_.Script(c.slowService, slow));
  }
  bool SlowRequestArrived(const RequestCase& c) {
    for (const auto& request : simulator_.RequestsTo(c.slowService))
      if (request.body.find(c.bodyContains) != std::string::npos) return true;
    return false;
  }

  std::wstring PointsShown() {
    ui::Control* count = window_->Find(L"integralCount");
    return count != nullptr && count->IsVisible() ? count->GetText() : L"-";
  }
  bool Shown(const wchar_t* name) { return MainWindowTest::Shown(name); }
  games::ClientCore& Core() { return *core_; }
  CBoxMainWindow& Window() { return *window_; }

  platform_sim::Simulator simulator_;
  platform_sim::UserCentreFamily* users_ = nullptr;
};

const RequestCase kCases[] = {
    {"PointsAtSignIn", Trigger::kSignIn, webservices::kPointsServiceUrl, "type=001", R"({"State":1,"Data":"1234"})",
     [](MainWindowRequests& t) { return t.PointsShown() == L"1234"; }},
    {"MessageMarkAtSignIn", Trigger::kSignIn, webservices::kCustomerServiceDataUrl, "10001",
     R"([{"bm_id":5,"pform":"box","bm_dateTime":"","title":"t","content":"c","question":"q","isDelete":0,"isRead":0}])",
     [](MainWindowRequests& t) { return t.Shown(L"moremessage"); }},
    {"UserRefresh", Trigger::kUserRefreshTimer, webservices::kShopServiceUrl, "type=002", R"({"State":1,"Data":"10003"})",
     [](MainWindowRequests& t) {
       return t.PointsShown() == L"2000" && t.Core().User().level == 12 && t.Core().User().vip == 1 &&
              t.Core().Management()->ShopGameIds() == std::vector<int>{10003} &&
              t.Window().Find(L"vipLabel")->GetBkImage() == L"file='vip.png'";
     }},
    {"MessageCheck", Trigger::kMessageCheckTimer, webservices::kCustomerServiceDataUrl, "10001",
     R"([{"bm_id":7,"pform":"box","bm_dateTime":"","title":"t","content":"c","question":"q","isDelete":0,"isRead":0}])",
     [](MainWindowRequests& t) { return t.Shown(L"moremessage"); }},
    {"SignedInElsewhere", Trigger::kOnlineCheckTimer, webservices::kLoginCheckUrl, "2001",
     R"({"result":1,"requestCode":"2001"})", [](MainWindowRequests& t) { return !t.Window().IsLoggedIn(); }},
    {"SloganNews", Trigger::kSloganTimer, webservices::kCommunityMessagesUrl, "330001",
     R"({"responseCode":"1","List":[{"MsgContent":"慢新闻","MsgUrl":"http://127.0.0.1/news/9"}]})",
     [](MainWindowRequests& t) {
       return t.Window().Find(L"bottomSlogan")->GetText() == L"慢新闻" && t.Window().SloganLink() == "http://127.0.0.1/news/9";
     }},
};

TEST_P(MainWindowRequests, TheWindowServesItsMessagesWhileTheAnswerIsOnItsWayAndShowsIt) {
  const RequestCase& c = GetParam();
  Open();
  if (c.trigger != Trigger::kSignIn) SignInBeforehand();
  ScriptHeldReply(c);

  // The window goes on at once: it does not wait out the held reply until its time runs out.
  const auto start = std::chrono::steady_clock::now();
  Start(c.trigger);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kTransferTimeout / 2);
  ASSERT_TRUE(test_support::PumpUntil([&] { return SlowRequestArrived(c); }, 10s));
  // Another thread's question to the window is answered while the reply is still on its way.
  std::atomic<bool> answered{false};
  std::thread asker([&] {
    UserRecord copy;
    int bought = -1;
    win::SendMessageW(window_->GetHWND(), foundation::WM_GET_USER_INFO, reinterpret_cast<win::WPARAM>(&copy),
                      reinterpret_cast<win::LPARAM>(&bought));
    answered = copy.userIdEncoded == kUserId;
  });
  const bool servedMeanwhile = test_support::PumpUntil([&] { return answered.load(); }, 10s);
  asker.join();
  EXPECT_TRUE(servedMeanwhile);
  Pump();
  EXPECT_FALSE(c.shown(*this));

  simulator_.ReleaseHeldReplies();
  EXPECT_TRUE(test_support::PumpUntil([&] { return c.shown(*this); }, 20s));
}

TEST_P(MainWindowRequests, AWindowGoneBeforeTheAnswerDropsIt) {
  const RequestCase& c = GetParam();
  Open();
  if (c.trigger != Trigger::kSignIn) SignInBeforehand();
  const UserRecord before = core_->User();
  const std::vector<int> boughtBefore = core_->Management()->ShopGameIds();
  ScriptHeldReply(c);

  Start(c.trigger);
  ASSERT_TRUE(test_support::PumpUntil([&] { return SlowRequestArrived(c); }, 10s));
  win::DestroyWindow(window_->GetHWND());
  window_.reset();
  auto sent = std::make_shared<std::atomic<bool>>(false);
  simulator_.SetRequestLog([sent](const std::string& line) {
    if (line.find("scripted") != std::string::npos) *sent = true;
  });
  simulator_.ReleaseHeldReplies();
  ASSERT_TRUE(test_support::PumpUntil([&] { return sent->load(); }, 10s));
  // The answer reaches the core's worker, which finds the window gone.
  const auto answered = std::chrono::steady_clock::now() + 1s;
  test_support::PumpUntil([&] { return std::chrono::steady_clock::now() > answered; }, 10s);
  Pump();
  simulator_.SetRequestLog(nullptr);
  // The user record of the core is as the window left it.
  EXPECT_EQ(core_->User().status, 1);
  EXPECT_EQ(core_->User().level, c.trigger == Trigger::kSignIn ? 1 : before.level);
  EXPECT_EQ(core_->User().vip, c.trigger == Trigger::kSignIn ? 0 : before.vip);
  if (c.trigger != Trigger::kSignIn) {
    EXPECT_EQ(core_->Management()->ShopGameIds(), boughtBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(, MainWindowRequests, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace client_ui
