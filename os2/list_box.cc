#include "os2/list_box.h"
#include "os2/list_box_log.h"

#include <QEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "os2/message_queue_impl.h"
#include "os2/messages.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/thread_hand_over.h"
#include "os2/window.h"
#include "os2/window_registry.h"

namespace os2 {

std::optional<std::size_t> ListSource::insertLine(std::size_t /*index*/, std::string_view /*text*/) {
  return std::nullopt;
}

void ListSource::watch(Watcher watcher) {
  std::lock_guard lock(watcherMutex_);
  watcher_ = std::move(watcher);
}

void ListSource::changed(const Change& change) const {
  // Held while the watcher runs, so that a list box going away waits for it.
  std::lock_guard lock(watcherMutex_);
  if (watcher_) watcher_(change);
}

}  // namespace os2

namespace os2::detail {

namespace {

MRESULT fromIndex(LONG value) { return MRFROMLONG(static_cast<ULONG>(value)); }

LONG insertItem(ListSource& source, MPARAM mp1, const char* text) {
  if (!text) return LIT_ERROR;
  const std::string_view bytes(text);
  const auto count = static_cast<LONG>(source.lineCount());
  // Positions below 65536 come as a 16-bit value whose negative values name
  // the end or a sort order; larger ones in the wide form.
  const auto wide = static_cast<LONG>(ITEMINDEXFROMMP(mp1));
  const auto position = static_cast<SHORT>(SHORT1FROMMP(mp1));
  LONG row = wide;
  if (wide < 0x10000 && position < 0) {
    if (position == LIT_END) {
      row = count;
    } else if (position == -2 || position == -3) {  // LIT_SORTASCENDING, LIT_SORTDESCENDING
      const bool ascending = position == -2;
      row = 0;
      while (row < count) {
        const std::string existing = source.line(static_cast<std::size_t>(row));
        if (ascending ? bytes < existing : bytes > existing) break;
        ++row;
      }
    } else {
      return LIT_ERROR;
    }
  }
  if (row > count) return LIT_ERROR;
  const auto inserted = source.insertLine(static_cast<std::size_t>(row), bytes);
  return inserted ? static_cast<LONG>(*inserted) : LIT_ERROR;
}

LONG queryItemText(const ListSource& source, MPARAM mp1, char* buffer) {
  const std::size_t row = ITEMINDEXFROMMP(mp1);
  const USHORT capacity = SHORT2FROMMP(mp1);
  if (!buffer || capacity == 0) return 0;
  buffer[0] = '\0';
  if (row >= source.lineCount()) return 0;
  const std::string bytes = source.line(row);
  const std::size_t length = std::min<std::size_t>(bytes.size(), capacity - 1u);
  std::memcpy(buffer, bytes.data(), length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

}  // namespace

std::size_t OwnedLines::lineCount() const { return lines_.size(); }

std::string OwnedLines::line(std::size_t index) const { return index < lines_.size() ? lines_[index] : std::string(); }

std::optional<std::size_t> OwnedLines::insertLine(std::size_t index, std::string_view text) {
  index = std::min(index, lines_.size());
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::string(text));
  changed({Change::Kind::Inserted, index, 1});
  return index;
}

bool OwnedLines::removeLine(std::size_t index) {
  if (index >= lines_.size()) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  changed({Change::Kind::Removed, index, 1});
  return true;
}

void OwnedLines::removeAll() {
  lines_.clear();
  changed({Change::Kind::Reset, 0, 0});
}

int LineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant LineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !source_ || !index.isValid()) return {};
  return fromCp850(source_->line(static_cast<std::size_t>(index.row())));
}

void LineModel::show(ListSource* source) {
  beginResetModel();
  source_ = source;
  shown_ = source_ ? static_cast<int>(source_->lineCount()) : 0;
  endResetModel();
}

// Another thread's change not caught up with yet can make a change's place
// lie beyond what is shown: it is kept in range, and catchUp follows.
void LineModel::apply(const ListSource::Change& change) {
  using Kind = ListSource::Change::Kind;
  const auto count = static_cast<int>(change.count);
  if (change.kind == Kind::Reset || !source_) {
    show(source_);
    return;
  }
  if (count <= 0) return;
  if (change.kind == Kind::Inserted) {
    const int first = std::min(static_cast<int>(change.first), shown_);
    beginInsertRows(QModelIndex(), first, first + count - 1);
    shown_ += count;
    endInsertRows();
    return;
  }
  const auto first = static_cast<int>(change.first);
  if (first >= shown_) return;
  const int removed = std::min(count, shown_ - first);
  beginRemoveRows(QModelIndex(), first, first + removed - 1);
  shown_ -= removed;
  endRemoveRows();
}

// Lines are read when shown, so only the number of rows lags behind: the
// difference is made up at the end, and every row is drawn anew.
void LineModel::catchUp() {
  if (!source_) return;
  const auto count = static_cast<int>(source_->lineCount());
  if (count > shown_) {
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
  } else if (count < shown_) {
    beginRemoveRows(QModelIndex(), count, shown_ - 1);
    shown_ = count;
    endRemoveRows();
  }
  if (shown_ > 0) emit dataChanged(index(0), index(shown_ - 1), {Qt::DisplayRole});
}

ListBox::ListBox(ULONG style, QWidget* parent) : QListView(parent), model_(new LineModel(this)) {
  setModel(model_);
  setSelectionMode((style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy((style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_->show(source_);
  watchSource();
}

ListBox::~ListBox() { source_->watch(nullptr); }

void ListBox::setSource(ListSource* source) {
  source_->watch(nullptr);
  if (source_ == &own_) own_.removeAll();
  source_ = source ? source : &own_;
  model_->show(source_);
  watchSource();
}

void ListBox::watchSource() {
  QThread* const owner = thread();
  LineModel* const model = model_;
  source_->watch([owner, model](const ListSource::Change& change) {
    if (QThread::currentThread() == owner) {
      model->apply(change);
    } else {
      // Dropped by Qt if the model is gone by then.
      runInThreadOf(model, [model] { model->catchUp(); });
    }
  });
}

void ListBox::becomeLog() {
  if (log_) return;
  log_ = true;
  QScrollBar* bar = verticalScrollBar();
  following_ = bar->value() >= bar->maximum();
  // Moved by the person or by following: at the end means following.
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { following_ = value >= bar->maximum(); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { followNewest(); });
}

// Once for a burst of lines, after the window's thread has handled them.
void ListBox::followNewest() {
  if (!following_ || followPending_) return;
  followPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        followPending_ = false;
        if (following_) scrollToBottom();
      },
      Qt::QueuedConnection);
}

bool ListBox::viewportEvent(QEvent* event) {
  if (log_ && event->type() == QEvent::ToolTip) return showWholeLine(event);
  return QListView::viewportEvent(event);
}

bool ListBox::showWholeLine(QEvent* event) {
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? index.data().toString() : QString();
  // The item view's text margin on either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const QRect item = visualRect(index);
  const int right = item.left() + 2 * margin + fontMetrics().horizontalAdvance(text);
  if (text.isEmpty() || (item.left() >= 0 && right <= viewport()->width())) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // Shown as the line reads, even where it looks like markup.
  const QString shown = Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
  QToolTip::showText(help->globalPos(), shown, viewport(), item);
  return true;
}

MRESULT listBoxProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto* list = dynamic_cast<ListBox*>(widgetOf(window));
  if (!list) return WinDefWindowProc(window, message, mp1, mp2);
  ListSource& source = list->source();
  switch (message) {
    case LM_INSERTITEM:
      return fromIndex(insertItem(source, mp1, static_cast<const char*>(mp2)));
    case LM_DELETEITEM:
      source.removeLine(ITEMINDEXFROMMP(mp1));
      return fromIndex(static_cast<LONG>(source.lineCount()));
    case LM_DELETEALL:
      source.removeAll();
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMCOUNT:
      return fromIndex(static_cast<LONG>(source.lineCount()));
    case LM_QUERYITEMTEXT:
      return fromIndex(queryItemText(source, mp1, static_cast<char*>(mp2)));
    case LM_QUERYITEMTEXTLENGTH: {
      const std::size_t row = ITEMINDEXFROMMP(mp1);
      if (row >= source.lineCount()) return fromIndex(LIT_ERROR);
      return fromIndex(static_cast<LONG>(source.line(row).size()));
    }
    case LM_SELECTITEM: {
      const auto row = static_cast<int>(ITEMINDEXFROMMP(mp1));
      if (row < 0 || row >= list->model()->rowCount()) return MRFROMLONG(FALSE);
      list->selectionModel()->select(list->model()->index(row, 0), SHORT1FROMMP(mp2) != 0
                                                                        ? QItemSelectionModel::Select
                                                                        : QItemSelectionModel::Deselect);
      return MRFROMLONG(TRUE);
    }
    case LM_QUERYSELECTION: {
      const auto selected = list->selectionModel()->selectedIndexes();
      return fromIndex(selected.isEmpty() ? LIT_NONE : selected.front().row());
    }
    default:
      return WinDefWindowProc(window, message, mp1, mp2);
  }
}

}  // namespace os2::detail

using os2::detail::ListBox;

namespace os2 {

namespace {

ListBox* ownListBox(HWND list) {
  const auto window = detail::WindowRegistry::instance().find(list);
  if (!window || !window->queue || !window->queue->ownedByCurrentThread()) return nullptr;
  return dynamic_cast<ListBox*>(window->widget.data());
}

}  // namespace

BOOL setListSource(HWND list, ListSource* source) {
  ListBox* box = ownListBox(list);
  if (!box) return FALSE;
  box->setSource(source);
  return TRUE;
}

BOOL setListBoxLog(HWND list) {
  ListBox* box = ownListBox(list);
  if (!box) return FALSE;
  box->becomeLog();
  return TRUE;
}

}  // namespace os2
