// The fixture every page-view window test builds on: a skinned stand-in of the main window,
// the test engine in a private root, and the platform's page server trusted.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/native_host.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/page_server.h"
#include "tests/browser/gui/placed_view.h"
#include "tests/browser/gui/skinned_main_window.h"
#include "tests/support/gui_session.h"
#include "tests/support/scoped_root.h"

namespace browser_test {

class PlacedViewTest : public testing::Test {
 protected:
  // Before the fixture's window is made.
  static void SetUpTestSuite() { test_support::StartGuiSession(); }

  // A fixture of its own calls this first and stops on a fatal failure.
  void SetUp() override {
    ASSERT_TRUE(ui::HasNativeHost());
    ASSERT_TRUE(StartTestEngine(root_.path() / "engine"));
    ASSERT_TRUE(TrustOrigins({platform_.Url("/")}));
    ASSERT_NE(main_window_.Xid(), 0u);
  }

  // Creates the main page view on `url` and waits for its first load end.
  void Open(PlacedMainFrameBrowser& view, const std::string& url) { OpenPlacedView(view, main_window_.hwnd, url); }

  std::string Evaluate(PlacedMainFrameBrowser& view, const std::string& script) { return EvaluateIn(view, script); }

  test_support::ScopedRoot root_;
  PageServer platform_;
  SkinnedMainWindow main_window_;
};

}  // namespace browser_test
