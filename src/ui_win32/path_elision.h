#pragma once
// Module paths in the tree and the patch list: a path too long for its place is cut in the
// middle of its folders, so that the file name, the part that tells modules apart, stays
// whole, as the Qt window shows them. Only what is drawn is cut; the items keep the path.

#include <functional>
#include <string>
#include <string_view>

namespace qs::win {

inline constexpr std::string_view kEllipsis = "...";

// `path` as it fits in `width` pixels by `measure`: whole when it fits; else the start of
// its folders, the ellipsis and the last separator with the file name; when not even the
// file name fits, the ellipsis and the end of the file name.
std::string elidePath(std::string_view path, int width,
                      const std::function<int(std::string_view)>& measure);

}  // namespace qs::win
