#include "platform/large_blocks.h"

namespace qs {

// Large pages on Windows need a privilege a player's account lacks: every block comes
// from operator new.
void* largePageBlock(size_t /*bytes*/, size_t /*alignment*/) {
  return nullptr;
}

bool freeLargePageBlock(void* /*block*/, size_t /*bytes*/, size_t /*alignment*/) noexcept {
  return false;
}

}  // namespace qs
