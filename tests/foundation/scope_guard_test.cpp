/*
 * Tests ScopeGuard, which runs its callable once when it goes out of scope, by normal exit or by
 * an exception, unless Dismiss was called.
 */
#include "foundation/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ScopeGuard, RunsOnLeavingScopeUnlessDismissed) {
  int runs = 0;
  { foundation::ScopeGuard guard([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  {
    foundation::ScopeGuard guard([&] { ++runs; });
    guard.Dismiss();
  }
  // The dismissed guard left the count at 1. Next, a guard holding an empty std::function must be
  // destroyed without failing.
  EXPECT_EQ(runs, 1);
  { foundation::ScopeGuard empty{std::function<void()>()}; }
}

TEST(ScopeGuard, RunsWhenAnExceptionLeavesTheScope) {
  int runs = 0;
  try {
    foundation::ScopeGuard guard([&] { ++runs; });
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace
