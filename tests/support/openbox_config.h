#pragma once

namespace test_support {

// An openbox configuration whose keys maximise (Super+Up) and restore (Super+Down).
inline constexpr char kOpenboxMaximiseKeys[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-Up"><action name="Maximize"/></keybind>
    <keybind key="W-Down"><action name="Unmaximize"/></keybind>
  </keyboard>
</openbox_config>
)";

}  // namespace test_support
