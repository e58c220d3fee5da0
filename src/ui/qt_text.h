#pragma once
// The core's byte strings as Qt text and back. Module bytes are in the game's code page
// (Windows-1250, 1251 or 1252 by the edition); paths and messages in the system's own
// encoding. Either ends at its first zero byte, as a C string does on screen.

#include <QString>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace qs::ui {

QString fromModuleBytes(std::string_view bytes, CodePage codePage);
QString fromSystemBytes(std::string_view bytes);
// A message box text: system bytes, each "\r" (or "\r\n") a line break.
QString messageText(std::string_view text);
// A path as the file system names it, with the platform's separators.
std::string toSystemPath(const QString& path);
QString fromSystemPath(std::string_view path);

}  // namespace qs::ui
