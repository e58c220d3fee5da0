#include "ui/status_bar_view.h"

#include <QPainter>
#include <algorithm>
#include <limits>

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
  return fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width() - 4);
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

void StatusBarView::refresh() {
  if (model_.revision() == revision_) return;
  revision_ = model_.revision();
  const int64_t max = model_.progressMax();
  const int64_t position = model_.progressPosition();
  if (max <= 0) {
    // A range of 0..0 is Qt's busy indicator; an empty module must show an empty bar.
    progress_->setRange(0, 1);
    progress_->setValue(0);
  } else {
    const int64_t scale = max / std::numeric_limits<int>::max() + 1;
    progress_->setRange(0, static_cast<int>(max / scale));
    progress_->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, max) / scale));
  }
  text_->setText(fromSystemBytes(model_.text()));
}

void StatusBarView::resizeEvent(QResizeEvent*) {
  const int h = height();
  progress_->setGeometry(0, 0, std::min(kProgressWidth, width()), h);
  // The last panel is cut at the window's edge, so that its ellipsis stays in sight.
  text_->setGeometry(kProgressWidth, 0, std::clamp(width() - kProgressWidth, 0, kTextWidth), h);
}

}  // namespace qs::ui
