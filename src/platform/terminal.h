#pragma once
// Whether a standard stream is a terminal a person answers at.

namespace qs {

// For standard input (0) or standard error (2).
bool isTerminal(int descriptor);

}  // namespace qs
