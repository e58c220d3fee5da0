/*
 * Keeps one terminal line showing a module's percentage and name, redrawn only when the whole
 * percent changes; while max_ is 0, position calls draw nothing.
 */
#include "cli/progress.h"

#include <algorithm>

#include "cli/escape.h"
#include "platform/path.h"

namespace qs::cli {

void ProgressLine::start(std::string_view path) {
  finish();
  name_ = escaped(fileNamePart(path));
  max_ = 0;
}

void ProgressLine::finish() {
  if (percent_ < 0) return;
  // Blanks rather than an erase sequence, which not every console knows.
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  percent_ = -1;
}

void ProgressLine::setProgressMax(int64_t max) {
  max_ = terminal_ && max >= kMinBytes ? max : 0;
  if (max_ > 0) draw(0);
}

void ProgressLine::setProgressPosition(int64_t position) {
  if (max_ == 0 || position < 0 || position > max_) return;
  const auto percent = static_cast<int>(position * 100 / max_);
  if (percent != percent_) draw(percent);
}

void ProgressLine::draw(int percent) {
  std::string line = std::to_string(percent);
  // setProgressPosition refuses positions above max_, so percent has at most three digits and this
  // subtraction cannot wrap.
  line.insert(0, 3 - line.size(), ' ');
  line += "%  " + name_;
  err_ << '\r' << line;
  // Blanks cover what a longer earlier line left behind; width_ never shrinks, so finish clears
  // the widest.
  if (line.size() < width_) err_ << std::string(width_ - line.size(), ' ');
  err_ << std::flush;
  width_ = std::max(width_, line.size());
  percent_ = percent;
}

}  // namespace qs::cli
