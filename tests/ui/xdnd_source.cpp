// A file manager's side of a drag, in a process of its own so that the drop goes through
// the X server's drag protocol (XDND): a window that, when pressed, drags the paths it was
// given as text/uri-list, offering copy, move and link. It prints "ready X Y" (its middle
// on the screen) once shown, then the action the target took, and ends.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QStringList paths) : paths_(std::move(paths)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* carried = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths_) urls << QUrl::fromLocalFile(path);
    carried->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    const Qt::DropAction action =
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    const char* name = action == Qt::CopyAction   ? "copy"
                       : action == Qt::MoveAction ? "move"
                       : action == Qt::LinkAction ? "link"
                                                  : "none";
    std::printf("%s\n", name);
    std::fflush(stdout);
    QApplication::quit();
  }

 private:
  QStringList paths_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  DragSource source(QApplication::arguments().mid(1));
  source.setWindowTitle(QStringLiteral("xdnd_source"));
  source.resize(160, 160);
  source.move(40, 40);
  source.show();
  QTimer::singleShot(500, &source, [&source] {
    const QPoint middle = source.mapToGlobal(source.rect().center());
    std::printf("ready %d %d\n", middle.x(), middle.y());
    std::fflush(stdout);
  });
  return application.exec();
}
