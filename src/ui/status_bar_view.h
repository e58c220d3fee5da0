#pragma once
// mxStatusBar1 on screen: panel 0 a smooth progress bar without text, panel 1 the status
// text, centred and cut with an ellipsis. It shows the StatusBar model, whose clamping
// rules decide every value; the bar is drawn empty, never busy, when the maximum is 0.

#include <QFrame>
#include <QProgressBar>
#include <QWidget>
#include <cstdint>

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
  static constexpr int kProgressWidth = 350;
  static constexpr int kTextWidth = 203;

  StatusBarView(const StatusBar& model, QWidget* parent = nullptr);
  void refresh();

  QProgressBar* progressPanel() const { return progress_; }
  ElidedLabel* textPanel() const { return text_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  const StatusBar& model_;
  uint64_t revision_;
  QProgressBar* progress_;
  ElidedLabel* text_;
};

}  // namespace qs::ui
