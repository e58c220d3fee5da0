#include "ui/main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <array>
#include <utility>

#include "ui/one_line_delegate.h"
#include "ui/path_delegate.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"
#include "ui/toolbar_fit.h"

namespace qs::ui {

namespace {

// The form's "MS Sans Serif" 8 point, 11 pixels high, or the nearest face the system has.
QFont formFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  return font;
}

// The local files and folders a drag carries; none when it carries anything else.
QStringList localPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

// Never a move: a file manager would delete what it moved once the drop is taken.
void takeWithoutMove(QDropEvent* event) {
  event->setDropAction((event->possibleActions() & Qt::LinkAction) ? Qt::LinkAction
                                                                   : Qt::CopyAction);
  event->accept();
}

// The lists' columns never change, yet a tree view lays its header out again, and repaints
// it, at every layout of its rows: once its sections are there, the header keeps them.
class ListHeader final : public QHeaderView {
 public:
  explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
  void doItemsLayout() override {
    if (laidOut_ && model() && count() == model()->columnCount(rootIndex())) return;
    laidOut_ = true;
    QHeaderView::doItemsLayout();
  }

 private:
  bool laidOut_ = false;
};

QStringList buttonCaptions() {
  QStringList captions;
  for (const std::string_view caption : kButtonCaptions) {
    captions << QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
  }
  return captions;
}

}  // namespace

MainWindow::MainWindow(TForm1& form, QtToolkit& toolkit)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      form_(form),
      toolkit_(toolkit),
      boundary_(toolkit, [this] { refresh(); }),
      buttonsRevision_(form.buttons.revision() - 1) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(
      QString::fromLatin1(kFormCaption.data(), static_cast<qsizetype>(kFormCaption.size())));
  setWindowIcon(programIcon());
  setFont(formFont());
  setFixedSize(kClientWidth, kClientHeight);
  clock_.start();
  setAcceptDrops(true);
  createToolBar();
  createTree();
  createLists();
  createStatusBar();
  toolkit.attach(
      this, [this](QtToolkit::Refresh how) { refresh(how); }, [this] { focusList(); });
  refresh();
}

// The toolkit may outlive the window; it must not refresh what is gone.
MainWindow::~MainWindow() {
  toolkit_.attach(nullptr, {});
}

void MainWindow::createToolBar() {
  dock_ = new QWidget(this);
  dock_->setObjectName(QStringLiteral("TBDock1"));
  dock_->setGeometry(0, 0, kClientWidth, kDockHeight);
  // A plain row of buttons: nothing to drag, float, hide or open a menu on.
  toolbar_ = new QWidget(dock_);
  toolbar_->setObjectName(QStringLiteral("TBToolbar1"));
  toolbar_->setWindowTitle(QStringLiteral("TBToolbar1"));
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
  dock_->setContextMenuPolicy(Qt::PreventContextMenu);

  const ToolbarFit fit = fitToolbar(font(), buttonCaptions(), toolbarButtonRoom());
  auto* row = new QHBoxLayout(toolbar_);
  const int vertical = (kDockHeight - kButtonHeight) / 2;
  row->setContentsMargins(kToolbarMargin, vertical, kToolbarMargin, vertical);
  row->setSpacing(0);
  int separators = 0;
  auto addGap = [&](bool line) {
    auto* gap = new QFrame(toolbar_);
    gap->setObjectName(QStringLiteral("TBSeparatorItem%1").arg(line ? 1 : ++separators + 1));
    gap->setFixedSize(line ? kSeparatorWidth : kBlankGap, kButtonHeight);
    if (line) gap->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    row->addWidget(gap);
  };
  for (const ToolbarSlot& slot : kToolbarRow) {
    if (slot.kind != ToolbarSlot::Button) {
      addGap(slot.kind == ToolbarSlot::Line);
      continue;
    }
    const int b = slot.button;
    const auto which = static_cast<Button>(b);
    auto* button = new QToolButton(toolbar_);
    button->setObjectName(QStringLiteral("TBItem%1").arg(b + 1));
    button->setText(buttonCaptions()[b]);
    button->setIcon(toolbarIcon(which));
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(fit.font);
    button->setFixedSize(fit.buttonWidth, kButtonHeight);
    button->setToolTip(fromSystemBytes(buttonTooltip(which, true)));
    connect(button, &QToolButton::clicked, this, [this, which] { click(which); });
    const std::string keys = shortcutText(kButtonShortcuts[which]);
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys.c_str())), this);
    shortcut->setObjectName(QStringLiteral("TBItem%1Key").arg(b + 1));
    connect(shortcut, &QShortcut::activated, this, [this, which] { click(which); });
    buttons_[which] = button;
    row->addWidget(button);
  }
  toolbar_->setGeometry(0, 0, toolbar_->sizeHint().width(), kDockHeight);
}

void MainWindow::createTree() {
  tree_ = new ModuleTreeView(form_, boundary_, this);
  tree_->setGeometry(0, kTreeTop, kClientWidth, kPaneHeight);
}

template <size_t N>
QTreeView* MainWindow::createList(const char* name, ReportListModel* model,
                                  const std::array<int, N>& widths) {
  auto* list = new QTreeView(this);
  list->setObjectName(QLatin1String(name));
  list->setHeader(new ListHeader(list));
  list->setModel(model);
  list->setGeometry(0, kListTop, kClientWidth, kPaneHeight);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setItemDelegate(new OneLineDelegate(list));
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The rows keep the list's own order; a header click sorts nothing.
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(false);
  list->header()->setSectionsMovable(false);
  list->header()->setStretchLastSection(false);
  for (size_t column = 0; column < widths.size(); ++column) {
    list->header()->resizeSection(static_cast<int>(column), widths[column]);
  }
  list->setFocusPolicy(Qt::StrongFocus);
  return list;
}

void MainWindow::createLists() {
  // The code page is looked up at each cell: Getreg may find another prefix's later.
  displayModel_ = new ReportListModel(
      form_.lvdisplay,
      [this](std::string_view bytes) { return fromModuleBytes(bytes, form_.GameCodePage); }, this);
  patchModel_ = new ReportListModel(form_.lvpatch, &fromSystemBytes, this);
  lvdisplay_ = createList("lvdisplay", displayModel_, kBookColumnWidths);
  lvpatch_ = createList("lvpatch", patchModel_, kPatchColumnWidths);
  lvpatch_->setItemDelegateForColumn(0, new PathDelegate(lvpatch_));
  lvpatch_->setTextElideMode(Qt::ElideMiddle);
  lvpatch_->viewport()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvpatch_->viewport() && event->type() == QEvent::Resize) fitPatchColumns();
  return QWidget::eventFilter(watched, event);
}

void MainWindow::fitPatchColumns() {
  // "Needs Patched" stays in sight: where a scroll bar narrows the list, the path gives way.
  QHeaderView* header = lvpatch_->header();
  const int room = lvpatch_->viewport()->width() - header->sectionSize(1);
  header->resizeSection(0, std::clamp(room, 0, kPatchColumnWidths[0]));
}

void MainWindow::createStatusBar() {
  statusBar_ = new StatusBarView(form_.mxStatusBar1, this);
  statusBar_->setGeometry(0, kStatusTop, kClientWidth, kStatusHeight);
}

void MainWindow::focusList() {
  QTreeView* list = &focusedList(form_) == &form_.lvpatch ? lvpatch_ : lvdisplay_;
  if (list->isVisibleTo(this)) list->setFocus();
}

void MainWindow::fixSize() {
  // The window system keeps a fixed size in device pixels: on a screen of another scale the
  // old ones would show a part of the form.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setFixedSize(kClientWidth, kClientHeight);
}

void MainWindow::refresh(QtToolkit::Refresh how) {
  if (form_.buttons.revision() != buttonsRevision_) {
    buttonsRevision_ = form_.buttons.revision();
    for (int b = 0; b < kButtonCount; ++b) {
      const auto which = static_cast<Button>(b);
      const bool enabled = form_.buttons.enabled(which);
      buttons_[b]->setEnabled(enabled);
      buttons_[b]->setToolTip(fromSystemBytes(buttonTooltip(which, enabled)));
    }
  }
  tree_->refresh();
  // A shown list lays out the rows it holds: one that hides takes a large refill in only
  // once it is hidden, and then lays out nothing; one that shows takes its rows in first,
  // or it would lay out the rows it had, then the new ones.
  const std::array<std::pair<QTreeView*, bool>, 2> lists = {
      std::pair{lvdisplay_, form_.lvdisplay.visible()},
      std::pair{lvpatch_, form_.lvpatch.visible()}};
  for (const auto& [list, visible] : lists) {
    if (!visible && list->isVisibleTo(this)) list->setVisible(false);
  }
  const bool turn = listRefresh_.takeRows(how, clock_.elapsed());
  displayModel_->refresh(how, turn);
  patchModel_->refresh(how, turn);
  for (const auto& [list, visible] : lists) {
    if (visible && !list->isVisibleTo(this)) list->setVisible(true);
  }
  statusBar_->refresh(how);
}

void MainWindow::start() {
  boundary_.run([this] { form_.FormCreate(); });
  show();
  focusList();
}

void MainWindow::addPaths(const QStringList& paths) {
  std::vector<std::string> handed;
  for (const QString& path : paths) {
    if (!path.isEmpty()) handed.push_back(toSystemPath(QFileInfo(path).absoluteFilePath()));
  }
  boundary_.run([this, &handed] { form_.addHandedPaths(handed); });
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  dragPaths_ = localPaths(event->mimeData());
  if (form_.takesHandedPaths() && !dragPaths_.isEmpty() &&
      (event->possibleActions() & (Qt::LinkAction | Qt::CopyAction))) {
    takeWithoutMove(event);
  }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
  dragPaths_.clear();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (form_.takesHandedPaths()) {
    takeWithoutMove(event);
  } else {
    event->ignore();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // From another Qt program through XDND the data can come back empty at the drop (seen
  // with Qt 6.4 on both sides) though the enter had it: the paths the drag showed then.
  QStringList paths = localPaths(event->mimeData());
  if (paths.isEmpty()) paths = dragPaths_;
  dragPaths_.clear();
  if (paths.isEmpty()) return;
  takeWithoutMove(event);
  addPaths(paths);
}

void MainWindow::click(Button which) {
  boundary_.run([this, which] { form_.click(which); });
  // A close asked for during the run waited for the run to end.
  if (form_.closeDue()) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // During a run the module in hand finishes first; click() closes once the run has ended.
  if (form_.closeQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (QWindow* window = windowHandle()) {
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
      fixSize();
      if (screen) {
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MainWindow::fixSize,
                Qt::UniqueConnection);
      }
    });
  }
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace qs::ui
