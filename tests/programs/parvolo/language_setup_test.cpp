/*
 * Checks the calls InitLanguageLibrary makes: init on the folder plus "lan", four languages added,
 * then cn chosen.
 */
#include "programs/parvolo/language_setup.h"

#include <gtest/gtest.h>

#include "platform/lingotta/lingotta_core.h"

namespace parvolo {
namespace {

TEST(LanguageSetupTest, FourCallsInOrder) {
  // Clears the calls recorded earlier, so the list compared holds only these.
  Tessel::lingotta_core::instance().reset();
  InitLanguageLibrary("Z:\\opt\\Parvolo\\");
  EXPECT_EQ(Tessel::lingotta_core::instance().calls(),
            (std::vector<std::string>{"init Z:\\opt\\Parvolo\\lan", "add_lanuage_list cn", "add_lanuage_list tw",
                                      "add_lanuage_list hk", "add_lanuage_list en", "change_lanuage cn"}));
  EXPECT_EQ(Tessel::lingotta_core::instance().current_language(), "cn");
}

}  // namespace
}  // namespace parvolo
