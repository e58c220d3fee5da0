#include "platform/large_blocks.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstdint>
#include <new>

// Where the system maps anonymous memory in large pages on advice.
#if !defined(_WIN32) && defined(MADV_HUGEPAGE)
#define QS_LARGE_BLOCKS 1
#endif

namespace qs {

#ifdef QS_LARGE_BLOCKS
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
#endif

void* allocateBlock(size_t count, size_t size, size_t alignment) {
  // Room for the rounding up as well.
  if (count > (static_cast<size_t>(-1) / 2) / size) throw std::bad_array_new_length();
  const size_t bytes = count * size;
#ifdef QS_LARGE_BLOCKS
  if (isLarge(bytes, alignment)) {
    void* block = alignedMapping(roundedUp(bytes));
    if (block == nullptr) throw std::bad_alloc();
    // Refused where the system has no large pages; the block serves as it is.
    ::madvise(block, roundedUp(bytes), MADV_HUGEPAGE);
    return block;
  }
#endif
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(bytes, std::align_val_t(alignment));
  }
  return ::operator new(bytes);
}

void freeBlock(void* block, [[maybe_unused]] size_t count, [[maybe_unused]] size_t size,
               size_t alignment) noexcept {
  if (block == nullptr) return;
#ifdef QS_LARGE_BLOCKS
  if (const size_t bytes = count * size; isLarge(bytes, alignment)) {
    ::munmap(block, roundedUp(bytes));
    return;
  }
#endif
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(block, std::align_val_t(alignment));
    return;
  }
  ::operator delete(block);
}

}  // namespace qs
