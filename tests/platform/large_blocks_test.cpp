// The tables' allocator: blocks on both sides of the large-page size keep what they hold
// as a table grows through them, and on Linux a large block sits on a large-page
// boundary, advised to use large pages.
#include "platform/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qs {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

struct alignas(64) Wide {
  uint64_t value = 0;
};

template <typename T>
using Table = std::vector<T, LargeBlockAllocator<T>>;

TEST(LargeBlocks, TablesKeepTheirRowsAsTheyGrowPastALargePageAndShrinkBack) {
  Table<uint64_t> numbers;
  Table<Wide> wide;
  const size_t rows = 3 * kLargePage / sizeof(uint64_t) + 7;
  for (size_t i = 0; i < rows; ++i) {
    numbers.push_back(i * 2654435761u);
    wide.push_back({i});
  }
  numbers.resize(100);
  numbers.shrink_to_fit();
  wide.resize(100);
  wide.shrink_to_fit();
  for (size_t i = 0; i < 100; ++i) {
    ASSERT_EQ(numbers[i], i * 2654435761u);
    ASSERT_EQ(wide[i].value, i);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(&wide[i]) % alignof(Wide), 0u);
  }
}

#ifdef __linux__
// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps.
std::string mappingFlags(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') inside = start <= at && at < end;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return "";
}

bool systemHasLargePages() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(mode, text);
  return !text.empty() && text.find("[never]") == std::string::npos;
}

TEST(LargeBlocks, ALargeBlockStartsOnALargePageAndIsAdvisedToUseThem) {
  if (!systemHasLargePages()) GTEST_SKIP() << "no transparent large pages here";
  LargeBlockAllocator<char> allocator;
  char* block = allocator.allocate(kLargePage + 1);
  block[0] = block[kLargePage] = 1;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u);
  EXPECT_NE(mappingFlags(block).find(" hg"), std::string::npos) << mappingFlags(block);
  allocator.deallocate(block, kLargePage + 1);
}
#endif

}  // namespace
}  // namespace qs
