#pragma once
// Everything modal or from the screen that the form's logic uses. The window
// implements it with real widgets; tests with scripted answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

inline constexpr std::string_view kApplicationTitle = "QS Patcher";

enum class Answer { Yes, No, Other };

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // No icon, the application title as caption, OK. "\r" is a line break.
  virtual void showPlain(std::string_view text) = 0;
  // Information icon, caption "Information", OK.
  virtual void showInformation(std::string_view text) = 0;
  // Question icon, caption "Confirm", Yes and No.
  virtual Answer confirm(std::string_view text) = 0;
  // Error icon, the application title as caption, OK.
  virtual void showError(std::string_view text) = 0;
  // The open-file dialog: the chosen files as full paths, or nothing when cancelled.
  virtual std::optional<std::vector<std::string>> openFiles(const std::string& initialFolder) = 0;
  // The folder dialog, starting at `folder`; leaves the chosen folder there on confirm.
  virtual bool browseFolder(std::string& folder) = 0;
  // Lets pending window events run (Antifreeze).
  virtual void pumpEvents() = 0;
  // A window event's handler begins: the window's own loop has just run its events.
  virtual void handlerStarts() {}
};

}  // namespace qs
