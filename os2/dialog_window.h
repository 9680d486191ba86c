#pragma once
// A dialog built from its template over QDialog. Dialog units follow the
// dialog font: x = units × average character width / 4, y = units ×
// character height / 8, counted from the lower left.

#include <QDialog>
#include <QFont>
#include <QRect>

#include "os2/resources.h"
#include "os2/types.h"

namespace os2::detail {

class DialogWindow : public QDialog {
 public:
  DialogWindow(HWND handle, QWidget* owner);

  void dismiss(ULONG result);
  bool dismissed() const { return dismissed_; }
  ULONG result() const { return result_; }

  // Esc: the dialog procedure hears DID_CANCEL instead of the dialog closing.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  HWND handle_;
  bool dismissed_ = false;
  ULONG result_ = 0;
};

struct DialogUnits {
  double x;  // pixels per horizontal unit
  double y;  // pixels per vertical unit
};
DialogUnits dialogUnits(const QFont& font);
// A control's rectangle in a dialog of the given height (both in units).
QRect controlRect(const DialogUnits& units, int dialogHeight, const DialogControl& control);

}  // namespace os2::detail
