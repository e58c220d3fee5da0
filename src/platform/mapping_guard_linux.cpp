#include "platform/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace qs {

namespace {

// The module, the data file and what a test holds at once fit many times over.
constexpr size_t kSlots = 64;
constexpr uintptr_t kClaimed = 1;  // a slot taken whose mapping is not filled in yet

struct Slot {
  std::atomic<uintptr_t> start{0};
  std::atomic<size_t> length{0};
};

std::array<Slot, kSlots> slots;
struct sigaction previous {};
uintptr_t pageSize = 4096;

void onBusError(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Slot& slot : slots) {
    const uintptr_t start = slot.start.load(std::memory_order_acquire);
    const size_t length = slot.length.load(std::memory_order_acquire);
    if (start <= kClaimed || address < start || address - start >= length) continue;
    // Zero pages from here to the mapping's end, in place: the faulting read runs again.
    const uintptr_t page = address & ~(pageSize - 1);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the fault handler only has the address.
    void* zeros = ::mmap(reinterpret_cast<void*>(page), start + length - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) return;
    break;
  }
  // Not a watched mapping: the read faults again, and whatever was there before handles it.
  ::sigaction(SIGBUS, &previous, nullptr);
}

bool install() {
  pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGBUS, &action, &previous) == 0;
}

}  // namespace

bool watchMapping(const void* start, size_t length) {
  static const bool installed = install();
  if (!installed || start == nullptr || length == 0) return false;
  const size_t rounded = (length + pageSize - 1) & ~(pageSize - 1);
  for (Slot& slot : slots) {
    uintptr_t expected = 0;
    if (!slot.start.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) {
      continue;
    }
    // The length goes in first: a handler that sees the start sees its length.
    slot.length.store(rounded, std::memory_order_release);
    slot.start.store(reinterpret_cast<uintptr_t>(start), std::memory_order_release);
    return true;
  }
  return false;
}

void unwatchMapping(const void* start) {
  const auto address = reinterpret_cast<uintptr_t>(start);
  for (Slot& slot : slots) {
    uintptr_t expected = address;
    if (slot.start.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return;
  }
}

}  // namespace qs
