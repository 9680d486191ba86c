#include "kvt/kavrel/page_view.h"

#include <QInputMethodEvent>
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

// The combining accent a dead key stands for; 0 for other keys.
char16_t accentOfDeadKey(int key) {
  switch (key) {
    case Qt::Key_Dead_Grave: return u'\u0300';
    case Qt::Key_Dead_Acute: return u'\u0301';
    case Qt::Key_Dead_Circumflex: return u'\u0302';
    case Qt::Key_Dead_Tilde: return u'\u0303';
    case Qt::Key_Dead_Diaeresis: return u'\u0308';
    case Qt::Key_Dead_Abovering: return u'\u030A';
    case Qt::Key_Dead_Cedilla: return u'\u0327';
    default: return 0;
  }
}

}  // namespace

PageView::PageView(const cept::Screen& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
  setFocusPolicy(Qt::StrongFocus);
  // Letters composed by an input method arrive whole.
  setAttribute(Qt::WA_InputMethodEnabled);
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

void PageView::setHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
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
  if (!hint_.isEmpty()) {
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, hint_);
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
  if (const char16_t accent = accentOfDeadKey(event->key())) {
    pendingAccent_ = accent;
    return;
  }
  if (text.isEmpty()) return QWidget::keyPressEvent(event);
  typeText(text);
}

void PageView::inputMethodEvent(QInputMethodEvent* event) {
  if (onKey && !event->commitString().isEmpty()) typeText(event->commitString());
  event->accept();
}

void PageView::typeText(const QString& typed) {
  QString text = typed;
  if (pendingAccent_ != 0) {
    // The letter after a dead key, with its accent: "Ö" rather than "O".
    text = (text.left(1) + QChar(pendingAccent_)).normalized(QString::NormalizationForm_C) + text.mid(1);
    pendingAccent_ = 0;
  }
  for (const uint character : text.toUcs4()) {
    if (character < 0x20 || character == 0x7F) continue;
    // Characters outside code page 850 have no key.
    if (const auto byte = cp850::fromUnicode(static_cast<char32_t>(character))) onKey(KeyKind::Character, *byte);
  }
}

QSize PageView::sizeHint() const { return QSize(render::kPageWidth * 2, render::kPageHeight * 3); }

}  // namespace kvt

