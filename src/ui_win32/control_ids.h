#pragma once
// The window's class, control ids and command ids, shared with the window tests' driver,
// which finds and presses the controls by them.

namespace qs::win {

inline constexpr const char* kFormClass = "TForm1";

enum ControlId : int {
  kToolbarId = 100,
  kTreeId = 101,
  kDisplayListId = 102,
  kPatchListId = 103,
  kStatusBarId = 104,
  kProgressId = 105,
};

// Toolbar buttons: kFirstButtonCommand + Button (TBItem1 .. TBItem5).
inline constexpr int kFirstButtonCommand = 1001;
// A message posted to the form (RegisterWindowMessageA) whose lParam the window sets as the
// form's property kSyncProperty once every command taken from its queue before it has
// ended: the driver's clicks are posted, and only their own queue tells when they ran.
inline constexpr const char* kSyncMessage = "QSPatcher.Sync";
inline constexpr const char* kSyncProperty = "QSPatcher.Synced";

// The popup menu's items.
inline constexpr int kRemoveSelectedCommand = 2001;
inline constexpr int kRemoveAllCommand = 2002;

}  // namespace qs::win
