#pragma once
// Entry fields over QLineEdit. They take only printable characters that code
// page 850 can hold, so what the user types reaches the program unchanged.

#include <QLineEdit>

#include "os2/types.h"

namespace os2::detail {

class EntryField : public QLineEdit {
 public:
  static constexpr int kDefaultTextLimit = 32;
  EntryField(ULONG style, QWidget* parent);
};

MRESULT entryFieldProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

}  // namespace os2::detail
