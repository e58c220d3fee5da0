#include "ui/status_bar_view.h"

#include <QPainter>
#include <algorithm>

#include "control/form_layout.h"
#include "ui/qt_text.h"

namespace qs::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

QString ElidedLabel::shownText() const {
  const QString ellipsis(QChar(0x2026));
  const QFontMetrics metrics = fontMetrics();
  const size_t keep =
      cutEnd(static_cast<size_t>(text_.size()), contentsRect().width() - 4,
             metrics.horizontalAdvance(ellipsis), [&](size_t from, size_t to) {
               return metrics.horizontalAdvance(
                   text_.mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from)));
             });
  if (keep == static_cast<size_t>(text_.size())) return text_;
  return text_.left(static_cast<qsizetype>(keep)) + ellipsis;
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignCenter, shownText());
}

StatusBarView::StatusBarView(const StatusBar& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      revision_(model.revision() - 1),
      progress_(new QProgressBar(this)),
      text_(new ElidedLabel(this)) {
  setObjectName(QStringLiteral("mxStatusBar1"));
  setFocusPolicy(Qt::StrongFocus);
  progress_->setObjectName(QStringLiteral("ProgressPanel"));
  progress_->setTextVisible(false);
  progress_->setFocusPolicy(Qt::NoFocus);
  // A panel of the status bar in the button-face colour, as the text panel beside it; the
  // style would draw the empty part of the bar in the colour of a text field.
  QPalette face = progress_->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  progress_->setPalette(face);
  text_->setObjectName(QStringLiteral("TextPanel"));
  refresh();
}

void StatusBarView::refresh(Refresh how) {
  if (model_.revision() == revision_) return;
  revision_ = model_.revision();
  // Never a range of 0..0, which is Qt's busy indicator.
  const BarShown bar = shownProgress(model_);
  const bool newRange = progress_->maximum() != bar.range;
  if (newRange) shownPosition_ = -1;
  const bool moves = barMoves(shownPosition_, bar.position, bar.range, progress_->width(), how);
  if (newRange || moves) {
    // A bar repaints at once on a visible change, and with it whatever else of the window
    // waits to be painted: held, the change is painted with the rest, at the pump's paint.
    progress_->setUpdatesEnabled(false);
    if (newRange) {
      progress_->setRange(0, bar.range);
      progress_->setValue(0);
    }
    if (moves) progress_->setValue(bar.position);
    progress_->setUpdatesEnabled(true);
  }
  if (moves) {
    shownPosition_ = bar.position;
  } else if (shownPosition_ != bar.position) {
    revision_ = model_.revision() - 1;  // the bar has still to move
  }
  text_->setText(fromSystemBytes(model_.text()));
}

void StatusBarView::resizeEvent(QResizeEvent*) {
  const int h = height();
  progress_->setGeometry(0, 0, std::min(kProgressWidth, width()), h);
  // The last panel is cut at the window's edge, so that its ellipsis stays in sight.
  text_->setGeometry(kProgressWidth, 0, std::clamp(width() - kProgressWidth, 0, kStatusTextWidth),
                     h);
}

}  // namespace qs::ui
