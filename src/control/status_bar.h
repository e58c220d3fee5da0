#pragma once
// The status bar: panel 0 a progress bar (maximum and position), panel 1 the status text.

#include <cstdint>
#include <string>

namespace qs {

class StatusBar {
 public:
  int64_t progressMax() const { return max_; }
  int64_t progressPosition() const { return position_; }
  const std::string& text() const { return text_; }

  // A maximum below the position pulls the position down to it.
  void setProgressMax(int64_t max) {
    max_ = max;
    if (position_ > max_) position_ = max_;
    ++revision_;
  }
  // A position below 0 or above the maximum is ignored.
  void setProgressPosition(int64_t position) {
    if (position < 0 || position > max_) return;
    position_ = position;
    ++revision_;
  }
  void setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++revision_;
  }
  uint64_t revision() const { return revision_; }

 private:
  int64_t max_ = 100;
  int64_t position_ = 0;
  std::string text_;
  uint64_t revision_ = 0;
};

}  // namespace qs
