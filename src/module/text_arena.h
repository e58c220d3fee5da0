#pragma once
// The bytes behind a list's cells: buffers kept alive and texts stored for it, until the
// list lets them all go at once.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class TextArena {
 public:
  // Keeps a buffer alive until clear(); the same buffer twice in a row is kept once.
  void keep(std::shared_ptr<const void> owner) {
    if (owner && (owners_.empty() || owners_.back() != owner)) owners_.push_back(std::move(owner));
  }
  // Stores a text and returns a view of it, valid until clear().
  std::string_view own(std::string text) {
    texts_.push_back(std::move(text));
    return texts_.back();
  }
  void clear() {
    owners_.clear();
    texts_.clear();
  }

 private:
  std::vector<std::shared_ptr<const void>> owners_;
  std::deque<std::string> texts_;  // a deque: stored texts never move
};

}  // namespace qs
