#pragma once
// Storage for the tables' large arrays. A block from 2 MiB on comes straight from the
// system, aligned to a large page and advised to use them, so a table that grows by
// megabytes takes one page fault per 2 MiB where it would take one per 4 KiB; smaller
// blocks, and every block where the system has no such pages, come from operator new.
// The last large page of a block may be held whole once touched.

#include <cstddef>

namespace qs {

// What LargeBlockAllocator asks for: room for `count` items of `size` bytes each;
// allocateBlock throws std::bad_alloc, freeBlock takes the three figures unchanged.
void* allocateBlock(size_t count, size_t size, size_t alignment);
void freeBlock(void* block, size_t count, size_t size, size_t alignment) noexcept;

// The system's part of those two, one file per system: a block of `bytes` in large pages,
// or nullptr where the request is small or the system has no such pages (throws
// std::bad_alloc where it has them but not the room); and the return of such a block,
// false where the figures name none.
void* largePageBlock(size_t bytes, size_t alignment);
bool freeLargePageBlock(void* block, size_t bytes, size_t alignment) noexcept;

template <typename T>
class LargeBlockAllocator {
 public:
  using value_type = T;
  LargeBlockAllocator() noexcept = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}  // NOLINT: rebinding converts

  T* allocate(size_t count) { return static_cast<T*>(allocateBlock(count, sizeof(T), alignof(T))); }
  void deallocate(T* block, size_t count) noexcept {
    freeBlock(block, count, sizeof(T), alignof(T));
  }

  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qs
