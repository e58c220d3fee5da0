/*
 * Shortens a path by dropping one byte at a time and measuring what is left until it fits.
 */
#include "ui_win32/path_elision.h"

namespace qs::win {

std::string elidePath(std::string_view path, int width,
                      const std::function<int(std::string_view)>& measure) {
  if (measure(path) <= width) return std::string(path);
  const size_t cut = path.find_last_of("\\/");
  const int ellipsis = measure(kEllipsis);
  if (cut != std::string_view::npos && cut > 0) {
    const std::string_view name = path.substr(cut);
    // With width 100, name 40 and ellipsis 10, the folders get 50; at 0 the name still stays
    // whole.
    const int room = width - measure(name) - ellipsis;
    if (room >= 0) {
      // The longest start of the folders that fits beside the name.
      size_t keep = cut;
      while (keep > 0 && measure(path.substr(0, keep)) > room) --keep;
      return std::string(path.substr(0, keep)) + std::string(kEllipsis) + std::string(name);
    }
  }
  size_t from = 0;
  while (from < path.size() && measure(path.substr(from)) + ellipsis > width) ++from;
  // If nothing fits, from equals path.size() and the ellipsis is returned alone.
  return std::string(kEllipsis) + std::string(path.substr(from));
}

}  // namespace qs::win
