#pragma once
// A few threads, started once per process, that help the calling thread with one piece
// of work at a time. The caller does its own part in any case, so the work gets done
// however many helpers join it: none when they are all busy, or in a process forked from
// one that had them.

#include <functional>

namespace qs {

// The processors this process may run on (its affinity, not the machine's count), at
// least 1. Helpers beyond these would only take turns with the caller.
unsigned usableProcessors();

// The processor the calling thread runs on now, or -1 where the system does not say.
int currentProcessor();
// Moves the calling thread, a helper just started, off `processor` (its maker's) where the
// process may run elsewhere, then lets it run anywhere again: where it first waits for
// work is where it is woken, and a busy system may leave a thread woken on its maker's
// processor for milliseconds. Does nothing where the system places threads itself.
void leaveProcessor(int processor);

// How many helpers there are: the usable processors less the caller's, capped. Counted
// when the first helper is asked for.
unsigned helperCount();

// While it lives, up to `wanted` helpers may each call `work` once, at any moment; the
// destructor withdraws the offer and waits for the calls that began. `work` must share
// its work out through state of its own and stop on a signal of the caller's.
class HelperCrew {
 public:
  HelperCrew(const std::function<void()>& work, unsigned wanted);
  ~HelperCrew();
  HelperCrew(const HelperCrew&) = delete;
  HelperCrew& operator=(const HelperCrew&) = delete;

 private:
  bool offered_ = false;
};

}  // namespace qs
