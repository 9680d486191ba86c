#pragma once
// List box windows over QListWidget. Each line keeps its code page 850
// bytes, so a line reads back exactly as it was inserted.

#include <QListWidget>

#include "os2/types.h"

namespace os2::detail {

class ListBox : public QListWidget {
 public:
  ListBox(ULONG style, QWidget* parent);
};

MRESULT listBoxProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

}  // namespace os2::detail
