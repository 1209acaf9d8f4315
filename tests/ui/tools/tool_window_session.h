// What the tool windows' screen tests start with: a display, the string libraries of both
// languages, the skin, and the simulator's services with short request time-outs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ui/attribute_text.h"
#include "platform/ui/paint_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/string_libraries.h"
#include "tools/platform-sim/simulator.h"

namespace test_support {

inline void StartToolWindowSession(platform_sim::Simulator& simulator) {
  ASSERT_TRUE(StartGuiSession());
  PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
  PlaceStringLibrary(PARVOLO_MORVANE, "Morvane.so");
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  ASSERT_TRUE(StartSimulatedServices(simulator));
  UseShortTimeouts(std::chrono::milliseconds(5000));
}

}  // namespace test_support
