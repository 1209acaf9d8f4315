// The web engine's processes, started while a download runs, inherit none of its
// descriptors (the engine starts them keeping every descriptor not marked close-on-exec).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/web/engine.h"
#include "platform/web/page_view.h"
#include "tests/browser/gui/engine_harness.h"
#include "tests/browser/gui/engine_processes.h"
#include "tests/support/gui_session.h"
#include "tests/support/running_download.h"
#include "tests/support/scoped_root.h"

namespace {

using browser_test::ProcessesBelowThis;

// The processes below this one whose name starts with "WebKit", by name.
std::map<std::string, pid_t> EngineProcesses() {
  std::map<std::string, pid_t> found;
  for (const auto& [pid, name] : ProcessesBelowThis("WebKit")) found[name] = pid;
  return found;
}

TEST(WebChildDescriptorsGuiTest, TheEnginesProcessesInheritNoneOfARunningDownloadsDescriptors) {
  ASSERT_TRUE(test_support::StartGuiSession());
  test_support::ScopedRoot root;
  test_support::RunningDownload download(root.path() / "download");
  ASSERT_TRUE(download.Start());
  ASSERT_TRUE(EngineProcesses().empty());

  web::EngineSettings settings;
  settings.data_folder = root.path() / "engine";
  ASSERT_TRUE(web::StartEngine(settings));
  GtkWidget* layer = gtk_fixed_new();
  g_object_ref_sink(layer);
  web::PageViewEvents events;
  auto view = web::PageView::Create(layer, 0, 0, 400, 300, web::ViewSettings{}, &events);
  ASSERT_TRUE(view);
  view->LoadHtml("<html><body>page</body></html>", "http://127.0.0.1/");
  // Names are cut at 15 characters ("WebKitWebProces").
  std::map<std::string, pid_t> processes;
  const auto started = [&](const std::string& prefix) {
    for (const auto& [name, pid] : processes)
      if (name.rfind(prefix, 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(browser_test::PumpUntil([&] {
    processes = EngineProcesses();
    return started("WebKitWeb") && started("WebKitNetwork");
  })) << processes.size();
  for (const auto& [name, pid] : processes)
    EXPECT_EQ(download.SessionDescriptors(pid), std::vector<std::string>{}) << name;
  view.reset();
  g_object_unref(layer);
}

}  // namespace
