/*
 * Asks isatty, whose 0 also covers a descriptor that is closed.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace qs {

bool isTerminal(int descriptor) {
  return ::isatty(descriptor) == 1;
}

}  // namespace qs
