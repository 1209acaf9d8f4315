/*
 * Checks that VirtualKeyFromKeyval turns GDK key values into the virtual-key codes of key
 * messages: a lower-case letter gives its upper-case character, keypad Enter gives Return's code
 * and the left tab gives Tab's, and keys with no virtual key give 0.
 */
#include "platform/ui/native_keys.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

struct KeyCase {
  unsigned keyval;
  int vk;
};

TEST(NativeKeys, DisplayKeysBecomeTheVirtualKeysOfTheMessages) {
  const KeyCase cases[] = {
      {GDK_KEY_a, 'A'},         {GDK_KEY_Z, 'Z'},        {GDK_KEY_7, '7'},          {GDK_KEY_KP_3, 0x63},
      {GDK_KEY_F4, 0x73},       {GDK_KEY_Return, 0x0D},  {GDK_KEY_KP_Enter, 0x0D},  {GDK_KEY_Escape, 0x1B},
      {GDK_KEY_Tab, 0x09},      {GDK_KEY_ISO_Left_Tab, 0x09}, {GDK_KEY_BackSpace, 0x08}, {GDK_KEY_Delete, 0x2E},
      {GDK_KEY_Left, 0x25},     {GDK_KEY_KP_Right, 0x27}, {GDK_KEY_Home, 0x24},      {GDK_KEY_End, 0x23},
      {GDK_KEY_Insert, 0x2D},   {GDK_KEY_space, 0x20},
      // No virtual key: text arrives through the input method instead.
      {0x1004E2D, 0},           {GDK_KEY_dead_acute, 0}, {GDK_KEY_VoidSymbol, 0},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(VirtualKeyFromKeyval(c.keyval), c.vk) << std::hex << c.keyval;
}

}  // namespace
}  // namespace ui
