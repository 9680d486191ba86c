#include "os2/list_box.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "os2/messages.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/window.h"
#include "os2/window_registry.h"

namespace os2::detail {

namespace {

constexpr int kBytesRole = Qt::UserRole;

MRESULT fromIndex(LONG value) { return MRFROMLONG(static_cast<ULONG>(value)); }

std::string_view bytesOf(const QListWidgetItem& item, QByteArray& storage) {
  storage = item.data(kBytesRole).toByteArray();
  return {storage.constData(), static_cast<std::size_t>(storage.size())};
}

LONG insertItem(ListBox& list, MPARAM mp1, const char* text) {
  if (!text) return LIT_ERROR;
  const std::string_view bytes(text);
  const auto count = static_cast<LONG>(list.count());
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
      QByteArray storage;
      row = 0;
      while (row < count) {
        const auto existing = bytesOf(*list.item(row), storage);
        if (ascending ? bytes < existing : bytes > existing) break;
        ++row;
      }
    } else {
      return LIT_ERROR;
    }
  }
  if (row > count) return LIT_ERROR;
  auto* item = new QListWidgetItem(fromCp850(bytes));
  item->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  list.insertItem(row, item);
  return row;
}

LONG queryItemText(const ListBox& list, MPARAM mp1, char* buffer) {
  const auto row = static_cast<int>(ITEMINDEXFROMMP(mp1));
  const USHORT capacity = SHORT2FROMMP(mp1);
  if (!buffer || capacity == 0) return 0;
  buffer[0] = '\0';
  if (row < 0 || row >= list.count()) return 0;
  QByteArray storage;
  const auto bytes = bytesOf(*list.item(row), storage);
  const std::size_t length = std::min<std::size_t>(bytes.size(), capacity - 1u);
  std::memcpy(buffer, bytes.data(), length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

}  // namespace

ListBox::ListBox(ULONG style, QWidget* parent) : QListWidget(parent) {
  setSelectionMode((style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy((style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setSortingEnabled(false);
}

MRESULT listBoxProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto* list = dynamic_cast<ListBox*>(widgetOf(window));
  if (!list) return WinDefWindowProc(window, message, mp1, mp2);
  switch (message) {
    case LM_INSERTITEM:
      return fromIndex(insertItem(*list, mp1, static_cast<const char*>(mp2)));
    case LM_DELETEITEM: {
      const auto row = static_cast<int>(ITEMINDEXFROMMP(mp1));
      if (row >= 0 && row < list->count()) delete list->takeItem(row);
      return fromIndex(list->count());
    }
    case LM_DELETEALL:
      list->clear();
      return MRFROMLONG(TRUE);
    case LM_QUERYITEMCOUNT:
      return fromIndex(list->count());
    case LM_QUERYITEMTEXT:
      return fromIndex(queryItemText(*list, mp1, static_cast<char*>(mp2)));
    case LM_QUERYITEMTEXTLENGTH: {
      const auto row = static_cast<int>(ITEMINDEXFROMMP(mp1));
      if (row < 0 || row >= list->count()) return fromIndex(LIT_ERROR);
      return fromIndex(static_cast<LONG>(list->item(row)->data(kBytesRole).toByteArray().size()));
    }
    case LM_SELECTITEM: {
      const auto row = static_cast<int>(ITEMINDEXFROMMP(mp1));
      if (row < 0 || row >= list->count()) return MRFROMLONG(FALSE);
      list->item(row)->setSelected(SHORT1FROMMP(mp2) != 0);
      return MRFROMLONG(TRUE);
    }
    case LM_QUERYSELECTION: {
      const auto selected = list->selectedItems();
      return fromIndex(selected.isEmpty() ? LIT_NONE : list->row(selected.front()));
    }
    default:
      return WinDefWindowProc(window, message, mp1, mp2);
  }
}

}  // namespace os2::detail
