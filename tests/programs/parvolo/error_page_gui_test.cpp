// The running Parvolo program, installed with its files, when the platform goes away: a tab
// clicked then shows the local error page beside the program (the skin's dark page with its
// blue button), and the log says the page failed and why, never that it loaded.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/paths.h"
#include "tests/programs/parvolo/program_copy.h"
#include "tests/support/gui_session.h"
#include "tests/support/program_run.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_endpoints.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_support::WaitUntil;

// The news tab's centre and the page area below the tabs (client coordinates).
constexpr int kNewsTabX = 340, kNewsTabY = 74;
constexpr int kPageTop = 80;

// How many pixels of the rectangle have the colour (RGB), every second one counted.
int CountColour(const fs::path& png, int left, int top, int right, int bottom, std::uint32_t colour) {
  cairo_surface_t* picture = cairo_image_surface_create_from_png(png.c_str());
  int count = 0;
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    right = std::min(right, cairo_image_surface_get_width(picture));
    bottom = std::min(bottom, cairo_image_surface_get_height(picture));
    for (int y = std::max(top, 0); y < bottom; y += 2)
      for (int x = std::max(left, 0); x < right; x += 2) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        count += (pixel & 0xFFFFFF) == (colour & 0xFFFFFF);
      }
  }
  cairo_surface_destroy(picture);
  return count;
}

TEST(ErrorPageOnScreen, ATabOfAPlatformThatIsGoneShowsTheLocalErrorPage) {
  ASSERT_TRUE(test_support::StartGuiSession());
  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.settings_file = webservices::DefaultServiceEndpointsPath();
  ASSERT_TRUE(sim.Start(options));
  const fs::path program = test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE);
  ASSERT_TRUE(fs::is_regular_file(program.parent_path() / "HTML" / "404.html"));
  test_support::StartedProgram parvolo(program, {}, {}, win::ParvoloRoot() / "run");
  // Start-up (the web engine, the client core) takes long on a busy machine.
  const auto window = test_support::FindWindowByClass(L"VantoParvoloUIMainFrame", 120s);
  ASSERT_TRUE(window) << parvolo.Errors();
  ASSERT_TRUE(WaitUntil([&] { return parvolo.Errors().find("page loaded: ") != std::string::npos; }, 90s))
      << parvolo.Errors();

  sim.Stop();
  ASSERT_TRUE(test_support::ClickAt(*window, kNewsTabX, kNewsTabY));
  ASSERT_TRUE(WaitUntil([&] { return parvolo.Errors().find("page load failed: ") != std::string::npos; }, 60s))
      << parvolo.Errors();
  const auto geometry = test_support::WindowGeometry(*window);
  ASSERT_TRUE(geometry);
  const fs::path png = fs::path(testing::TempDir()) / "parvolo-error-page.png";
  // The page's dark background over the page area and its blue button in the middle.
  int button = 0;
  ASSERT_TRUE(WaitUntil([&] {
    if (!test_support::ScreenshotWindow(*window, png)) return false;
    button = CountColour(png, geometry->width / 2 - 150, kPageTop, geometry->width / 2 + 150, geometry->height, 0xFF3B82F6u);
    return test_support::PngPixel(png, 20, kPageTop + 20) == 0xFF161D2Au && button > 100;
  }, 30s, 300ms)) << std::hex << test_support::PngPixel(png, 20, kPageTop + 20) << std::dec << " " << button;

  const std::string log = parvolo.Errors();
  const std::size_t failed = log.find("page load failed: http");
  ASSERT_NE(failed, std::string::npos) << log;
  const std::size_t start = failed + std::string("page load failed: ").size();
  const std::string address = log.substr(start, log.find(": ", start) - start);
  EXPECT_NE(address.find("/News/"), std::string::npos) << address;
  // Nothing loaded since the failure: the error page is no page loaded.
  EXPECT_EQ(log.find("page loaded: ", failed), std::string::npos) << log;
  EXPECT_EQ(log.find("Load Failed"), std::string::npos);
}

}  // namespace
