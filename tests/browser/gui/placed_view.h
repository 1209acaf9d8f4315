// The main page view placed at the test window's view rectangle, opened on an address, and a
// script evaluated in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "browser/box_main_frame_browser.h"
#include "browser/browser_holder.h"
#include "browser/client_handler.h"
#include "platform/web/page_view.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/skinned_main_window.h"

namespace browser_test {

class PlacedMainFrameBrowser : public browser::BoxMainFrameBrowser {
 public:
  void CalcBrowserRect() override {
    browserRect = {kViewLeft, kViewTop, kViewLeft + kViewWidth, kViewTop + kViewHeight};
  }
};

// Creates the view in `parent` on `url` and waits for its first load end.
inline void OpenPlacedView(PlacedMainFrameBrowser& view, win::HWND parent, const std::string& url) {
  view.SetStartupURL(url.c_str());
  view.Create(parent);
  ASSERT_TRUE(view.holder->IsCreated());
  ASSERT_TRUE(PumpUntil([&] { return view.loaded; })) << url;
}

// The script's value, or "error: " and the engine's message.
inline std::string EvaluateIn(PlacedMainFrameBrowser& view, const std::string& script) {
  bool done = false;
  std::string value;
  view.holder->Handler()->View()->EvaluateScript(script, [&](bool ok, const std::string& v) {
    value = ok ? v : "error: " + v;
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done; }));
  return value;
}

}  // namespace browser_test
