/*
 * Converts between the byte strings of the models and Qt's text: module text by a given code page,
 * system text by the locale, and paths by Qt's file name encoding.
 */
#include "ui/qt_text.h"

#include <QDir>
#include <QFile>

namespace qs::ui {

namespace {

std::string_view untilZero(std::string_view bytes) {
  // Without a zero, find gives npos and the whole view is kept.
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

QString fromModuleBytes(std::string_view bytes, CodePage codePage) {
  bytes = untilZero(bytes);
  // One character for each byte, so the loop fills all of the uninitialized text.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) *out++ = QChar(unicodeOf(c, codePage));
  return text;
}

QString fromSystemBytes(std::string_view bytes) {
  bytes = untilZero(bytes);
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString messageText(std::string_view text) {
  QString shown = fromSystemBytes(text);
  // Pairs go first; otherwise each would become two line breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

std::string toSystemPath(const QString& path) {
  return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

QString fromSystemPath(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace qs::ui
