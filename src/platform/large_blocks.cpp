/*
 * Tries the system's large-page block first and falls back to operator new. No record is kept of
 * which one served: freeing works it out again from the same count, size and alignment.
 */
#include "platform/large_blocks.h"

#include <new>

namespace qs {

void* allocateBlock(size_t count, size_t size, size_t alignment) {
  // Room for the rounding up as well.
  if (count > (static_cast<size_t>(-1) / 2) / size) throw std::bad_array_new_length();
  const size_t bytes = count * size;
  if (void* block = largePageBlock(bytes, alignment)) return block;
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    return ::operator new(bytes, std::align_val_t(alignment));
  }
  return ::operator new(bytes);
}

void freeBlock(void* block, size_t count, size_t size, size_t alignment) noexcept {
  if (block == nullptr) return;
  if (freeLargePageBlock(block, count * size, alignment)) return;
  // The form of delete must match the form of new, so this test repeats the one in allocateBlock.
  if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    ::operator delete(block, std::align_val_t(alignment));
    return;
  }
  ::operator delete(block);
}

}  // namespace qs
