#pragma once
// The resident memory of this process as the system counts it (file pages it has
// mapped included), and a way to start counting its peak afresh. Linux only; elsewhere
// every figure is 0.

#include <cstdint>
#include <fstream>
#include <string>

namespace qs::bench {

// A "Vm...:  N kB" line of /proc/self/status, in bytes.
inline uint64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

inline uint64_t residentBytes() {
  return statusBytes("VmRSS");
}
inline uint64_t peakResidentBytes() {
  return statusBytes("VmHWM");
}

// Sets the peak back to the present; false where the system does not allow it.
inline bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace qs::bench
