/*
 * Tests the helpers that keep a single instance running and pass a command line to it. They cover
 * the fixed mutex name, IsSecondInstance on NamedMutex handles, how MainWindowWait parses a
 * setting, UTF-16 text for WM_COPYDATA, argument quoting and HandOverToRunningInstance. For the
 * hand-over tests, HandOverTest installs a FakeSystemInformation for as long as the fixture lives,
 * so a test can change the OS version it reports. StartMainWindow registers a window class of
 * kMainWindowClassName whose handler records show, activate and copy-data messages into seen_. It
 * then runs that window on a thread of its own. Each test calls window_->Stop() before it reads
 * Messages, so every handled message has been recorded.
 */
#include "foundation/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/utf16_text.h"
#include "platform/win/last_error.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/fake_system_information.h"

namespace foundation {
namespace {

TEST(SingleInstanceMutexNameTest, CopiesTheNameOrReportsAMissingBuffer) {
  wchar_t buffer[kMutexNameCapacity];
  EXPECT_EQ(GetSingleInstanceMutexName(buffer), buffer);
  // The name is copied in full and the buffer itself is returned.
  EXPECT_STREQ(buffer, L"5856F237-CB2E-4571-BAAF-7001E4B3D075");

  // Clearing the error first proves that the null-buffer call is what sets
  // ERROR_INVALID_PARAMETER.
  win::SetLastError(0);
  EXPECT_EQ(GetSingleInstanceMutexName(nullptr), nullptr);
  EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_INVALID_PARAMETER));
}

// A handle counts as a second instance only while an earlier handle to the same name is open. Once
// both handles are closed the name is free again.
TEST(SingleInstanceMutexTest, OnlyTheSecondHandleIsASecondInstance) {
  win::NamedMutex first(kSingleInstanceMutexName);
  EXPECT_FALSE(IsSecondInstance(first));
  win::NamedMutex second(kSingleInstanceMutexName);
  EXPECT_TRUE(IsSecondInstance(second));
  second.Close();
  first.Close();
  win::NamedMutex again(kSingleInstanceMutexName);
  EXPECT_FALSE(IsSecondInstance(again));
}

TEST(MainWindowWaitTest, TheSettingOnlyShortensTheWait) {
  using std::chrono::milliseconds;
  // Only plain digits from 1 through 599999 are accepted. A missing, empty, zero, larger,
  // overflowing, negative, suffixed or space-led setting falls back to kMainWindowWait.
  const struct {
    const char* setting;
    milliseconds wait;
  } cases[] = {
      {nullptr, kMainWindowWait},  {"", kMainWindowWait},       {"2000", milliseconds(2000)},
      {"1", milliseconds(1)},      {"0", kMainWindowWait},      {"599999", milliseconds(599999)},
      {"600000", kMainWindowWait}, {"900000", kMainWindowWait}, {"99999999999999999999999", kMainWindowWait},
      {"-5", kMainWindowWait},     {"2s", kMainWindowWait},     {" 2000", kMainWindowWait},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MainWindowWait(c.setting), c.wait) << (c.setting == nullptr ? "(none)" : c.setting);
  }
}

TEST(CopyDataToWStringTest, ReadsUtf16UnitsUpToTheFirstNul) {
  // The emoji takes two UTF-16 units, so the text checks surrogate handling.
  const std::u16string units = u"tesselclient://rungame/?id=1&n=\U0001F600\u4E2D";
  std::u16string with_nul = units + u'\0' + u"tail";
  win::COPYDATASTRUCT copy;
  copy.lpData = with_nul.data();
  // cbData counts the bytes of every unit, including the NUL and "tail", yet the result stops at
  // the first NUL.
  copy.cbData = static_cast<win::DWORD>(with_nul.size() * 2);
  EXPECT_EQ(CopyDataToWString(copy), L"tesselclient://rungame/?id=1&n=\U0001F600\u4E2D");

  copy.cbData = 5;  // two whole units; the odd byte is left out
  EXPECT_EQ(CopyDataToWString(copy), L"te");
  // With no data pointer the result is empty whatever cbData says.
  copy.lpData = nullptr;
  EXPECT_EQ(CopyDataToWString(copy), L"");
}

TEST(Utf16TextTest, SurrogatePairsBothWays) {
  // The emoji becomes a surrogate pair, so a, the pair and b make four units.
  const std::u16string units = WideToUtf16(L"a\U0001F600b");
  EXPECT_EQ(units, u"a\U0001F600b");
  EXPECT_EQ(units.size(), 4u);
  // An unpaired high surrogate becomes U+FFFD and does not drop its neighbours.
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(Utf16ToWide(lone, 3), L"x\uFFFDy");
}

TEST(ArgumentsToCommandLineTest, QuotesWhatNeedsIt) {
  const std::wstring arguments[] = {L"tesselclient://rungame/?id=1", L"two words", L"-a"};
  // Only the argument that holds a space is quoted, and a count of zero gives an empty line.
  EXPECT_EQ(ArgumentsToCommandLine(arguments, 3), L"tesselclient://rungame/?id=1 \"two words\" -a");
  EXPECT_EQ(ArgumentsToCommandLine(arguments, 0), L"");
}

// One recorded message. Text, size and code are filled only for WM_COPYDATA.
struct Seen {
  win::UINT message;
  win::WPARAM wparam;
  std::wstring text;
  win::DWORD size;
  win::ULONG_PTR code;
};

// The running instance's main window, on a thread of its own in this process.
class HandOverTest : public testing::Test {
 protected:
  HandOverTest() : system_(std::make_shared<test_support::FakeSystemInformation>()) {
    win::SetSystemInformation(system_);
  }
  // Removing the fake keeps its version settings from reaching other tests.
  ~HandOverTest() override { win::SetSystemInformation(nullptr); }

  void StartMainWindow() {
    window_class_ = std::make_unique<win_test::ScopedClass>(
        kMainWindowClassName, [this](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                     win::LPARAM lparam) -> win::LRESULT {
          if (message == win::WM_COPYDATA) {
            const auto& copy = *reinterpret_cast<const win::COPYDATASTRUCT*>(lparam);
            // The copied data is decoded inside the handler because it is only valid while the
            // message is being handled.
            seen_.Add({message, wparam, CopyDataToWString(copy), copy.cbData, copy.dwData});
          } else if (message == win::WM_SHOWWINDOW || message == win::WM_ACTIVATE) {
            seen_.Add({message, wparam, L"", 0, 0});
          }
          // Default handling still runs, so the window behaves normally once it has recorded a
          // message.
          return win::DefWindowProcW(hwnd, message, wparam, lparam);
        });
    window_ = std::make_unique<win_test::WindowThread>(kMainWindowClassName);
  }

  std::vector<Seen> Messages(win::UINT message) {
    std::vector<Seen> found;
    for (const Seen& seen : seen_.Get()) {
      if (seen.message == message) found.push_back(seen);
    }
    return found;
  }

  std::shared_ptr<test_support::FakeSystemInformation> system_;
  win_test::Record<Seen> seen_;
  std::unique_ptr<win_test::ScopedClass> window_class_;
  std::unique_ptr<win_test::WindowThread> window_;
};

TEST_F(HandOverTest, ShowsRaisesAndForwardsTheCommandLineOnce) {
  StartMainWindow();
  const std::wstring line = L"tesselclient://rungame/?id=10001 \U0001F600";
  ASSERT_TRUE(HandOverToRunningInstance(line));
  window_->Stop();

  const auto shown = Messages(win::WM_SHOWWINDOW);
  ASSERT_EQ(shown.size(), 1u);
  // The window is shown once with a true wparam and activated once, and the line arrives in a
  // single copy.
  EXPECT_EQ(shown[0].wparam, 1u);
  EXPECT_EQ(Messages(win::WM_ACTIVATE).size(), 1u);
  const auto copies = Messages(win::WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].text, line);
  // 33 units of text, the emoji two of them, and the NUL; two bytes each.
  EXPECT_EQ(copies[0].size, (line.size() + 1 + 1) * 2);
  // Both wparam and the copy code are sent as zero.
  EXPECT_EQ(copies[0].wparam, 0u);
  EXPECT_EQ(copies[0].code, 0u);
}

TEST_F(HandOverTest, AnEmptyCommandLineIsNotForwarded) {
  StartMainWindow();
  // An empty line still shows the window and counts as handed over, but no copy is sent.
  ASSERT_TRUE(HandOverToRunningInstance(L""));
  window_->Stop();
  EXPECT_EQ(Messages(win::WM_SHOWWINDOW).size(), 1u);
  EXPECT_TRUE(Messages(win::WM_COPYDATA).empty());
}

TEST_F(HandOverTest, WindowsXpAndUnknownVersionsDoNotForward) {
  StartMainWindow();
  // A 5.1 version and the unknown 11.0 both get the window shown, so there are two shows in all,
  // but no command line is sent.
  const win::OsVersionInfo versions[] = {{win::VER_PLATFORM_WIN32_NT, 5, 1, 2600},
                                         {win::VER_PLATFORM_WIN32_NT, 11, 0, 1}};
  for (const auto& version : versions) {
    system_->version = version;
    ASSERT_TRUE(HandOverToRunningInstance(L"tesselclient://rungame/?id=1"));
  }
  window_->Stop();
  EXPECT_EQ(Messages(win::WM_SHOWWINDOW).size(), 2u);
  EXPECT_TRUE(Messages(win::WM_COPYDATA).empty());
}

TEST_F(HandOverTest, WithoutARunningWindowNothingIsSentAndTheWaitEnds) {
  const auto start = std::chrono::steady_clock::now();
  // With no window the call gives false, and only after the full 300 ms it was given.
  EXPECT_FALSE(HandOverToRunningInstance(L"tesselclient://rungame/?id=1", std::chrono::milliseconds(300)));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(20)) << "the given wait, not the default 30 s";
}

// A running instance that ends before its window came ends the wait at once: nothing is sent.
TEST_F(HandOverTest, TheWaitEndsWhenTheRunningInstanceIsGone) {
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  // The third look reports the instance gone, so the wait ends there and the callback is not asked
  // again.
  EXPECT_FALSE(HandOverToRunningInstance(L"tesselclient://rungame/?id=1", std::chrono::seconds(60), [&] {
    return ++asked < 3;  // alive at the first two looks
  }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(asked, 3);
  // While it lives, its window is awaited and gets the command.
  std::thread starting([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    StartMainWindow();
  });
  // A callback that always reports the instance alive keeps the wait going until the window
  // appears 700 ms later.
  EXPECT_TRUE(HandOverToRunningInstance(L"tesselclient://rungame/?id=2", std::chrono::seconds(60), [] { return true; }));
  starting.join();
  window_->Stop();
  const auto copies = Messages(win::WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].text, L"tesselclient://rungame/?id=2");
}

// A command sent while the running instance is still starting waits for its window.
TEST_F(HandOverTest, AWindowThatComesDuringTheWaitGetsTheCommandLine) {
  std::thread starting([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    StartMainWindow();
  });
  // The 60 s wait is far longer than the 700 ms start-up, so the window is found and sent the
  // command.
  const bool handed = HandOverToRunningInstance(L"tesselclient://rungame/?id=7", std::chrono::seconds(60));
  starting.join();
  window_->Stop();
  EXPECT_TRUE(handed);
  const auto copies = Messages(win::WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].text, L"tesselclient://rungame/?id=7");
}

}  // namespace
}  // namespace foundation
