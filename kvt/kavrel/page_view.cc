#include "kvt/kavrel/page_view.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "cp850/cp850.h"
#include "render/cell_colours.h"
#include "render/png_file.h"

namespace kvt {
namespace {

// A flash cycle of about a second.
constexpr int kFlashStepMs = 1000 / render::kFlashPhases;

}  // namespace

PageView::PageView(const cept::Screen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(render::kPageWidth / 2, render::kPageHeight * 3 / 4);
  options_.cursor = true;
  flashTimer_.setInterval(kFlashStepMs);
  QObject::connect(&flashTimer_, &QTimer::timeout, this, [this] {
    options_.flashPhase = (options_.flashPhase + 1) % render::kFlashPhases;
    stale_ = true;
    update();
  });
}

void PageView::pageChanged() {
  stale_ = true;
  if (hasFlashingCells()) {
    if (!flashTimer_.isActive()) flashTimer_.start();
  } else {
    flashTimer_.stop();
    options_.flashPhase = 0;
  }
  update();
}

void PageView::setReveal(bool reveal) {
  options_.reveal = reveal;
  stale_ = true;
  update();
}

bool PageView::hasFlashingCells() const {
  for (int row = 0; row < screen_.rowCount(); ++row) {
    for (const cept::Cell& cell : screen_.row(row)) {
      if (cell.style.flash != cept::Flash::Steady) return true;
    }
  }
  return false;
}

QRect PageView::pictureRect() const {
  const int width = std::min(this->width(), this->height() * 4 / 3);
  const int height = width * 3 / 4;
  return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

render::RenderOptions PageView::currentOptions() const {
  // Drawn at the smallest whole scale that fills the area, so that scaling
  // to the window only ever shrinks a little.
  const QRect area = pictureRect();
  render::RenderOptions options = options_;
  options.scaleX = std::clamp((area.width() + render::kPageWidth - 1) / render::kPageWidth, 1, render::kMaxScale);
  options.scaleY = std::clamp((area.height() + render::kPageHeight - 1) / render::kPageHeight, 1, render::kMaxScale);
  return options;
}

void PageView::paintEvent(QPaintEvent*) {
  const render::RenderOptions options = currentOptions();
  if (stale_ || picture_ == nullptr || options.scaleX != drawnWith_.scaleX || options.scaleY != drawnWith_.scaleY) {
    picture_ = &pictures_.draw(screen_, options);
    drawnWith_ = options;
    stale_ = false;
  }
  const render::Image& image = *picture_;
  QPainter painter(this);
  const cept::Rgb border = render::rgbOf(render::borderColour(screen_));
  painter.fillRect(rect(), QColor(border.red, border.green, border.blue));
  const QRect area = pictureRect();
  const QImage picture = render::asQImage(image);
  if (picture.size() == area.size()) {
    painter.drawImage(area.topLeft(), picture);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, picture);
  }
}

void PageView::keyPressEvent(QKeyEvent* event) {
  if (!onKey) return QWidget::keyPressEvent(event);
  const QString text = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || text == QLatin1String("#")) {
    onKey(KeyKind::Send, 0);
    return;
  }
  if (text == QLatin1String("*")) {
    onKey(KeyKind::Start, 0);
    return;
  }
  const QList<uint> characters = text.toUcs4();
  if (characters.size() != 1 || characters[0] < 0x20 || characters[0] == 0x7F) return QWidget::keyPressEvent(event);
  // Characters outside code page 850 have no key.
  if (const auto byte = cp850::fromUnicode(static_cast<char32_t>(characters[0]))) onKey(KeyKind::Character, *byte);
}

QSize PageView::sizeHint() const { return QSize(render::kPageWidth * 2, render::kPageHeight * 3); }

}  // namespace kvt

