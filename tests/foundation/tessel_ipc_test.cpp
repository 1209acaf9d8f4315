/*
 * Checks TesselIpc, which sends a message code and a text as WM_COPYDATA to a peer window. The
 * fixture creates that peer on a thread of its own. Its window procedure records each copy's
 * wparam, code, size and bytes, and a WM_USER message blocks it so it counts as hung. Tests set
 * the peer and own windows, call Send, then read what the peer received.
 */
#include "foundation/tessel_ipc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/main_window_messages.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/held_gate.h"

namespace foundation {
namespace {

using namespace std::chrono_literals;

struct Received {
  win::WPARAM wparam = 0;
  win::ULONG_PTR code = 0;
  win::DWORD size = 0;
  std::string bytes;  // all cbData bytes, the NUL included
};

// The outside platform program's window, on a thread of its own.
class TesselIpcTest : public testing::Test {
 protected:
  TesselIpcTest()
      : window_class_(L"TesselIpcPeer", [this](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                               win::LPARAM lparam) -> win::LRESULT {
          if (message == win::WM_COPYDATA) {
            // lparam points at the COPYDATASTRUCT only during the call, so the bytes are copied
            // out here.
            const auto* copy = reinterpret_cast<const win::COPYDATASTRUCT*>(lparam);
            received_.Add({wparam, copy->dwData, copy->cbData,
                           std::string(static_cast<const char*>(copy->lpData), copy->cbData)});
            return 1;
          }
          if (message == win::WM_USER) {  // keeps the peer busy: it counts as hung
            // lparam gives the longest the peer stays blocked, in milliseconds.
            busy_.Pass(std::chrono::milliseconds(lparam));
            return 0;
          }
          return win::DefWindowProcW(hwnd, message, wparam, lparam);
        }),
        peer_(window_class_.name()) {}

  test_support::HeldGate busy_;
  win_test::ScopedClass window_class_;
  win_test::Record<Received> received_;
  win_test::WindowThread peer_;
  // Only passed through as the wparam the peer sees; the test never uses it as a window.
  win::HWND own_window_ = reinterpret_cast<win::HWND>(0x1234);
};

TEST_F(TesselIpcTest, SendsTheCodeAndTheTextWithItsNul) {
  TesselIpc ipc;
  ipc.SetPeerWindow(peer_.hwnd());
  ipc.SetOwnWindow(own_window_);
  ASSERT_TRUE(ipc.Send(WM_GAME_STARTED, "10001"));
  ASSERT_TRUE(ipc.Send(WM_USER_LOGGED_IN, ""));

  const auto got = received_.Get();
  ASSERT_EQ(got.size(), 2u);
  // dwData carries the message constant's code, and wparam carries the own window.
  EXPECT_EQ(got[0].code, 0x87E2u);
  EXPECT_EQ(got[0].wparam, reinterpret_cast<win::WPARAM>(own_window_));
  // The size is the text length plus one for the NUL: five characters give 6.
  EXPECT_EQ(got[0].size, 6u);
  EXPECT_EQ(got[0].bytes, std::string("10001\0", 6));
  EXPECT_EQ(got[1].code, 0x87DCu);
  // An empty text still sends one NUL byte.
  EXPECT_EQ(got[1].bytes, std::string("\0", 1));
}

TEST_F(TesselIpcTest, ALongTextGrowsTheBufferAndIsSentWhole) {
  TesselIpc ipc;
  ipc.SetPeerWindow(peer_.hwnd());
  EXPECT_EQ(ipc.capacity(), 1024u);
  std::string text(2000, 'x');
  text[1999] = 'y';
  ASSERT_TRUE(ipc.Send(WM_GAME_EXITED, text));
  // 2000 characters plus the NUL need 2001 bytes, more than the initial 1024.
  EXPECT_GE(ipc.capacity(), 2001u);

  const auto got = received_.Get();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size, 2001u);
  EXPECT_EQ(got[0].bytes, text + std::string("\0", 1));
  // A short text after a long one carries only its own bytes.
  ASSERT_TRUE(ipc.Send(WM_GAME_EXITED, "7"));
  // Nothing left over from the earlier long text is sent: cbData covers only "7" and its NUL.
  EXPECT_EQ(received_.Get().back().bytes, std::string("7\0", 2));
}

TEST_F(TesselIpcTest, WithoutAPeerNothingIsSentAndNothingWaits) {
  TesselIpc ipc;
  const auto start = std::chrono::steady_clock::now();
  // With no peer window set, Send fails at once.
  EXPECT_FALSE(ipc.Send(WM_GAME_STARTED, "1"));
  // Far below the send's own 30-s wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_TRUE(received_.Get().empty());
}

TEST_F(TesselIpcTest, AHungPeerIsGivenUpAtOnce) {
  // A 100-ms hung time lets the 200-ms wait below mark the busy peer as hung.
  win::SetHungThreadTimeout(100);
  TesselIpc ipc;
  ipc.SetPeerWindow(peer_.hwnd());
  // Busy until released, at most 20 s: less than the send's 30-s wait, so a send that
  // waited for the peer would be answered.
  win::PostMessageW(peer_.hwnd(), win::WM_USER, 0, 20000);
  ASSERT_TRUE(busy_.WaitEntered());
  std::this_thread::sleep_for(200ms);  // busy for longer than the hung time
  EXPECT_FALSE(ipc.Send(WM_GAME_STARTED, "1"));
  // Holding shows that Send returned while the peer was still blocked, not after it was freed.
  EXPECT_TRUE(busy_.Holding()) << "given up while the peer was still busy";
  busy_.Release();
  win::SetHungThreadTimeout(5000);
  // SendMessageW returns only after the peer has handled this message, so a copy still pending
  // before it would be recorded before the check below.
  win::SendMessageW(peer_.hwnd(), win::WM_NULL, 0, 0);
  EXPECT_TRUE(received_.Get().empty()) << "a send given up on is not handled later";
}

TEST_F(TesselIpcTest, ConcurrentSendsEachArriveWhole) {
  TesselIpc ipc;
  ipc.SetPeerWindow(peer_.hwnd());
  auto sender = [&ipc](char letter, std::size_t length) {
    for (int i = 0; i < 20; ++i) ipc.Send(WM_GAME_STARTED, std::string(length, letter));
  };
  std::thread a(sender, 'a', 100);
  std::thread b(sender, 'b', 3000);
  a.join();
  b.join();
  const auto got = received_.Get();
  ASSERT_EQ(got.size(), 40u);
  for (const Received& message : got) {
    const std::string text = message.bytes.substr(0, message.bytes.size() - 1);
    // Each message is one sender's whole text, never a mix; the 3000-byte texts also make the
    // buffer grow while the other thread sends.
    EXPECT_TRUE(text == std::string(100, 'a') || text == std::string(3000, 'b'));
  }
}

}  // namespace
}  // namespace foundation
