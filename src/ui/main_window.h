#pragma once
// Form1 on screen: the fixed 546 x 483 window over TForm1, with the toolbar, the module
// tree, the two lists of the lower pane and the status bar at the places of the form. It
// holds no state of its own: refresh() brings every control up to its model, and every
// click goes through the event boundary to the form.

#include <QElapsedTimer>
#include <QTreeView>
#include <QWidget>
#include <array>

#include "control/form.h"
#include "control/form_layout.h"
#include "ui/event_boundary.h"
#include "ui/module_tree_view.h"
#include "ui/qt_toolkit.h"
#include "ui/report_list_model.h"
#include "ui/status_bar_view.h"

class QToolButton;

namespace qs::ui {

class MainWindow : public QWidget {
 public:
  MainWindow(TForm1& form, QtToolkit& toolkit);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Runs FormCreate, then shows the window centred.
  void start();
  // Paths given on the command line or dropped onto the window, to the form's rule.
  void addPaths(const QStringList& paths);
  void refresh(QtToolkit::Refresh how = QtToolkit::Refresh::Full);

  QWidget* dock() const { return dock_; }
  QWidget* toolbar() const { return toolbar_; }
  QToolButton* button(Button which) const { return buttons_[which]; }
  ModuleTreeView* tree() const { return tree_; }
  QTreeView* displayList() const { return lvdisplay_; }
  QTreeView* patchList() const { return lvpatch_; }
  StatusBarView* statusBar() const { return statusBar_; }
  EventBoundary& boundary() { return boundary_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createToolBar();
  void createTree();
  void createLists();
  void createStatusBar();
  template <size_t N>
  QTreeView* createList(const char* name, ReportListModel* model, const std::array<int, N>& widths);
  void click(Button which);
  void fitPatchColumns();
  // The focus goes to the list in sight, at start and after each box.
  void focusList();
  void fixSize();

  TForm1& form_;
  QtToolkit& toolkit_;
  EventBoundary boundary_;
  QWidget* dock_ = nullptr;
  QWidget* toolbar_ = nullptr;
  std::array<QToolButton*, kButtonCount> buttons_{};
  uint64_t buttonsRevision_;
  ModuleTreeView* tree_ = nullptr;
  ReportListModel* displayModel_ = nullptr;
  ReportListModel* patchModel_ = nullptr;
  QTreeView* lvdisplay_ = nullptr;
  QTreeView* lvpatch_ = nullptr;
  QElapsedTimer clock_;
  ListRefresh listRefresh_;
  StatusBarView* statusBar_ = nullptr;
  bool shown_ = false;
  QStringList dragPaths_;  // what the drag under way carried when it entered
};

}  // namespace qs::ui
