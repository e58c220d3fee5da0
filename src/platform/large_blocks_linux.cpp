#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/large_blocks.h"

namespace qs {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

bool isLarge(size_t bytes, size_t alignment) {
  return bytes >= kLargePage && alignment <= kLargePage;
}

size_t roundedUp(size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A mapping of `length` whose start is a multiple of kLargePage, or nullptr: one page
// more is mapped and the parts before and after the aligned run are given back.
void* alignedMapping(size_t length) {
  const size_t spare = length + kLargePage;
  void* mapped = ::mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* const base = static_cast<char*>(mapped);
  const size_t lead = (kLargePage - reinterpret_cast<uintptr_t>(base) % kLargePage) % kLargePage;
  if (lead > 0) ::munmap(base, lead);
  ::munmap(base + lead + length, kLargePage - lead);
  return base + lead;
}

}  // namespace

void* largePageBlock(size_t bytes, size_t alignment) {
  if (!isLarge(bytes, alignment)) return nullptr;
  void* block = alignedMapping(roundedUp(bytes));
  if (block == nullptr) throw std::bad_alloc();
  // Refused where the kernel has no large pages; the block serves as it is.
  ::madvise(block, roundedUp(bytes), MADV_HUGEPAGE);
  return block;
}

bool freeLargePageBlock(void* block, size_t bytes, size_t alignment) noexcept {
  if (!isLarge(bytes, alignment)) return false;
  ::munmap(block, roundedUp(bytes));
  return true;
}

}  // namespace qs
