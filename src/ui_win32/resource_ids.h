#pragma once
// Resource numbers of QSPatcher.exe, shared by the resource file and the code (plain
// defines, as the resource compiler reads them too).

#define QS_PROGRAM_ICON 1
// Four strips each, at 16, 20, 24 and 32 pixels.
#define QS_TOOLBAR_PICTURES 200
#define QS_TREE_PICTURES 210

#ifdef __cplusplus
namespace qs::win {
inline constexpr int kProgramIcon = QS_PROGRAM_ICON;
inline constexpr int kToolbarPictures = QS_TOOLBAR_PICTURES;
inline constexpr int kTreePictures = QS_TREE_PICTURES;
}  // namespace qs::win
#endif
