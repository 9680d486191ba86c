#include "os2/entry_field.h"

#include <QValidator>

#include "os2/messages.h"
#include "os2/qt_text.h"
#include "os2/styles.h"
#include "os2/window.h"
#include "os2/window_registry.h"

namespace os2::detail {

namespace {

// Printable code page 850 characters only: a pasted line break or other
// control character is refused like a character CP850 lacks.
class Cp850Validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    for (const QChar c : input) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7F) return Invalid;
    }
    return representableInCp850(input) ? Acceptable : Invalid;
  }
};

}  // namespace

EntryField::EntryField(ULONG style, QWidget* parent) : QLineEdit(parent) {
  setMaxLength(kDefaultTextLimit);
  setValidator(new Cp850Validator(this));
  setFrame((style & ES_MARGIN) != 0);
  setReadOnly((style & ES_READONLY) != 0);
}

MRESULT entryFieldProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto* field = dynamic_cast<EntryField*>(widgetOf(window));
  if (!field) return WinDefWindowProc(window, message, mp1, mp2);
  switch (message) {
    case EM_SETTEXTLIMIT: {
      const USHORT limit = SHORT1FROMMP(mp1);
      field->setMaxLength(limit);
      return MRFROMLONG(TRUE);
    }
    default:
      return WinDefWindowProc(window, message, mp1, mp2);
  }
}

}  // namespace os2::detail
