#pragma once
// The progress of a long walk on a terminal: one line on stderr, written over in place, with
// the share of the module read and its name; erased when the module is done. Shown only
// where it helps: stderr is a terminal and the module is large enough to take a while.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "module/walk_observer.h"

namespace qs::cli {

class ProgressLine final : public WalkObserver {
 public:
  static constexpr int64_t kMinBytes = 4 * 1024 * 1024;

  ProgressLine(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}
  ~ProgressLine() override { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void start(std::string_view path);  // before the walk of the module at `path`
  void finish();                      // after it

  void setProgressMax(int64_t max) override;
  void setProgressPosition(int64_t position) override;

 private:
  void draw(int percent);

  std::ostream& err_;
  bool terminal_;
  std::string name_;
  int64_t max_ = 0;
  int percent_ = -1;  // on the line now; -1: no line
  size_t width_ = 0;  // of the line drawn last
};

}  // namespace qs::cli
