#pragma once
// mxStatusBar1 on screen: panel 0 a smooth progress bar without text, panel 1 the status
// text, centred and cut with an ellipsis. It shows the StatusBar model as the form's rules
// (shownProgress, barMoves, cutEnd) answer; the bar is drawn empty, never busy, at 0.

#include <QFrame>
#include <QProgressBar>
#include <QWidget>
#include <cstdint>

#include "control/presenter.h"
#include "control/status_bar.h"

namespace qs::ui {

// Text that is centred and ends in an ellipsis where it does not fit.
class ElidedLabel : public QFrame {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  // What the panel shows at its current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class StatusBarView : public QWidget {
 public:
  StatusBarView(const StatusBar& model, QWidget* parent = nullptr);
  void refresh(Refresh how = Refresh::Full);

  QProgressBar* progressPanel() const { return progress_; }
  ElidedLabel* textPanel() const { return text_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  const StatusBar& model_;
  uint64_t revision_;
  QProgressBar* progress_;
  ElidedLabel* text_;
  int shownPosition_ = -1;
};

}  // namespace qs::ui
