#pragma once
// What a walk over a file tells the window while it runs: the progress indicator,
// the toolbar, and the message pump after each record or entry.

#include <cstdint>

namespace qs {

class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  virtual void setProgressMax(int64_t) {}
  virtual void setProgressPosition(int64_t) {}
  virtual void disableButtons() {}
  virtual void Antifreeze() {}
  // Work that tells of no record is under way (the file's read, the search for its records'
  // places): a window lets its events run here too. Called at no fixed points.
  virtual void stillWorking() {}
  // The read of a file of `size` bytes piece by piece has `done` of them; 0 before the first.
  virtual void bytesRead(int64_t done, int64_t size) {
    if (done > 0) stillWorking();
    (void)size;
  }
};

}  // namespace qs
