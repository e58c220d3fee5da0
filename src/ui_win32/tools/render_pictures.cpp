// Renders the window's SVG pictures into the forms the Windows resource file holds: the
// program icon (48, 32 and 16 pixels) and, per size that the window may need at its dots
// per inch, one strip of raw premultiplied BGRA pixels for the toolbar (normal, disabled
// and hot forms of the five buttons) and one for the tree's two pictures. The Windows build
// takes the results from the source tree, so it needs no SVG renderer of its own.
// Usage: render_pictures RESOURCES_DIR OUT_DIR

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 20, 24, 32};
const char* const kButtons[] = {"open_files", "open_folder", "open_active_plugins", "scan_modules",
                                "patch_modules"};
const char* const kForms[] = {"", "_disabled", "_hot"};
const char* const kTree[] = {"module", "root"};

QString resourcesDir;

QImage render(const QString& relative, int size) {
  QSvgRenderer renderer(resourcesDir + QLatin1Char('/') + relative);
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_pictures: cannot render %s\n", qPrintable(relative));
    std::exit(1);
  }
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

void appendPixels(std::vector<uint8_t>& out, const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t argb = line[x];
      out.push_back(static_cast<uint8_t>(argb));
      out.push_back(static_cast<uint8_t>(argb >> 8));
      out.push_back(static_cast<uint8_t>(argb >> 16));
      out.push_back(static_cast<uint8_t>(argb >> 24));
    }
  }
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One icon image: a bottom-up 32-bit DIB of double height (colour, then the AND mask).
std::vector<uint8_t> iconImage(const QImage& premultiplied) {
  const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, static_cast<uint32_t>(size));
  put32(out, static_cast<uint32_t>(size * 2));
  put16(out, 1);
  put16(out, 32);
  for (int i = 0; i < 6; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x) put32(out, line[x]);
  }
  const int maskStride = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < size; ++x) {
      if ((line[x] >> 24) == 0)
        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void write(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_pictures RESOURCES_DIR OUT_DIR\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  resourcesDir = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  for (const int size : kSizes) {
    std::vector<uint8_t> toolbar;
    for (const char* form : kForms) {
      for (const char* button : kButtons) {
        appendPixels(
            toolbar,
            render(
                QStringLiteral("toolbar/%1%2.svg").arg(QLatin1String(button), QLatin1String(form)),
                size));
      }
    }
    write(QStringLiteral("%1/toolbar_%2.bgra").arg(out).arg(size), toolbar);
    std::vector<uint8_t> tree;
    for (const char* picture : kTree) {
      appendPixels(tree, render(QStringLiteral("tree/%1.svg").arg(QLatin1String(picture)), size));
    }
    write(QStringLiteral("%1/tree_%2.bgra").arg(out).arg(size), tree);
  }
  // The icon file: a directory of three entries, then the images.
  const int iconSizes[] = {48, 32, 16};
  std::vector<std::vector<uint8_t>> images;
  for (const int size : iconSizes) {
    images.push_back(iconImage(render(
        size == 16 ? QStringLiteral("icon/qspatcher_16.svg") : QStringLiteral("icon/qspatcher.svg"),
        size)));
  }
  std::vector<uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, 3);
  uint32_t offset = 6 + 16 * 3;
  for (size_t i = 0; i < images.size(); ++i) {
    ico.push_back(static_cast<uint8_t>(iconSizes[i]));
    ico.push_back(static_cast<uint8_t>(iconSizes[i]));
    ico.push_back(0);
    ico.push_back(0);
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, static_cast<uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  write(QStringLiteral("%1/qspatcher.ico").arg(out), ico);
  return 0;
}
