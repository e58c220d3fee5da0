/*
 * Turns SVG resources into pixmaps at the screen's pixel ratio and gathers them into icons. Every
 * picture passes through renderPicture; the functions above it choose the resource, the size and
 * the icon mode.
 */
#include "ui/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <array>

namespace qs::ui {

namespace {

// Indexed by Button, so the order must follow that enumeration.
constexpr std::array<const char*, kButtonCount> kButtonPictures = {
    "open_files", "open_folder", "open_active_plugins", "scan_modules", "patch_modules"};
constexpr std::array<const char*, 2> kTreePictures = {"module", "root"};

QString toolbarResource(Button button, const char* form) {
  return QStringLiteral(":/pictures/toolbar/%1%2.svg")
      .arg(QLatin1String(kButtonPictures[button]), QLatin1String(form));
}

void addForms(QIcon& icon, const QString& resource, int size, QIcon::Mode mode) {
  icon.addPixmap(renderPicture(resource, size), mode);
}

}  // namespace

QPixmap renderPicture(const QString& resource, int size) {
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // Size 16 at a ratio of 1.5 gives a pixmap of 24 by 24 pixels.
  const int pixels = qRound(size * ratio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  // A resource that does not load leaves the pixmap transparent but still of full size.
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    renderer.render(&painter);
  }
  // Set after painting, so that the renderer fills the real pixels; from here on the pixmap counts
  // as `size` wide.
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon toolbarIcon(Button button) {
  QIcon icon;
  addForms(icon, toolbarResource(button, ""), kPictureSize, QIcon::Normal);
  addForms(icon, toolbarResource(button, "_disabled"), kPictureSize, QIcon::Disabled);
  addForms(icon, toolbarResource(button, "_hot"), kPictureSize, QIcon::Active);
  return icon;
}

QPixmap treePicture(int index) {
  // A negative index gives a null pixmap too, which adds nothing to the icon in treeIcon.
  if (index < 0 || index >= static_cast<int>(kTreePictures.size())) return {};
  return renderPicture(QStringLiteral(":/pictures/tree/%1.svg")
                           .arg(QLatin1String(kTreePictures[static_cast<size_t>(index)])),
                       kPictureSize);
}

QIcon treeIcon(int imageIndex, int selectedIndex) {
  QIcon icon;
  icon.addPixmap(treePicture(imageIndex), QIcon::Normal);
  icon.addPixmap(treePicture(selectedIndex), QIcon::Selected);
  return icon;
}

QIcon programIcon() {
  QIcon icon;
  icon.addPixmap(renderPicture(QStringLiteral(":/pictures/icon/qspatcher.svg"), 48));
  icon.addPixmap(renderPicture(QStringLiteral(":/pictures/icon/qspatcher.svg"), 32));
  // The two larger forms share one drawing; 16 pixels has its own.
  icon.addPixmap(renderPicture(QStringLiteral(":/pictures/icon/qspatcher_16.svg"), 16));
  return icon;
}

}  // namespace qs::ui
