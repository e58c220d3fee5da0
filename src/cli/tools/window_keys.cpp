// Writes the window's keys as a section of qspatch(1) for help2man (--include): the manual
// page lists them from the table the two windows take them from.

#include <iostream>
#include <string>

#include "control/buttons.h"

int main() {
  std::cout << "[WINDOW KEYS]\n"
               "The window program, QSPatcher, runs its five commands from the keyboard too:\n";
  for (int b = 0; b < qs::kButtonCount; ++b) {
    std::string caption(qs::kButtonCaptions[static_cast<size_t>(b)]);
    while (!caption.empty() && caption.back() == ' ') caption.pop_back();
    std::cout << ".TP\n.B " << qs::shortcutText(qs::kButtonShortcuts[static_cast<size_t>(b)])
              << "\n"
              << caption << "\n";
  }
  std::cout << ".TP\n.B Menu, Shift+F10\n"
               "the tree's popup (Remove Selected, Remove All)\n";
  return 0;
}
