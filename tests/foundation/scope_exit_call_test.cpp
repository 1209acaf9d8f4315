/*
 * Tests ScopeExitCall, which keeps a function and its arguments and calls it when the guard is
 * destroyed, unless Dismiss came first. An exception thrown by that call does not escape the
 * destructor.
 */
#include "foundation/scope_exit_call.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void Add(int* total, int amount) { *total += amount; }
void Throw(int) { throw std::runtime_error("clean-up failed"); }

TEST(ScopeExitCall, CallsTheCleanUpWithItsArgumentsOnLeavingScope) {
  int total = 0;
  {
    foundation::ScopeExitCall guard(Add, &total, 5);
    EXPECT_EQ(total, 0);
  }
  EXPECT_EQ(total, 5);
}

TEST(ScopeExitCall, DismissedGuardCallsNothing) {
  int total = 0;
  {
    foundation::ScopeExitCall guard(Add, &total, 5);
    guard.Dismiss();
  }
  EXPECT_EQ(total, 0);
}

TEST(ScopeExitCall, ExceptionsOfTheCleanUpAreSwallowed) {
  // Throw raises from the clean-up, and the exception must stop inside the guard's destructor.
  EXPECT_NO_THROW({ foundation::ScopeExitCall guard(Throw, 1); });
}

}  // namespace
