/*
 * Checks that releasing through a pointer variable drops one reference, nulls the variable, and
 * does nothing when called again.
 */
#include "kesh/error.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
  unsigned long refs = 2;
  unsigned long Release() { return --refs; }
};

TEST(KeshError, SafeReleaseClearsTheVariableAndSkipsNull) {
  Counted c;
  Counted* p = &c;
  EXPECT_EQ(KdxSafeRelease(p), 1u);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(KdxSafeRelease(p), 0u);
  EXPECT_EQ(c.refs, 1u);
}

}  // namespace
