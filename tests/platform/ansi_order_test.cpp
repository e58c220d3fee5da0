#include "platform/ansi_order.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(AnsiOrder, ZeroByteEndsTheText) {
  EXPECT_EQ(ansiCompare(std::string_view("abc\0x", 5), "abc"), 0);
}

}  // namespace
}  // namespace qs
