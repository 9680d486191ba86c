#pragma once
// The standard window's frame over QMainWindow: title, menu bar, icon and
// the client as central widget. Closing the frame asks the client with
// WM_CLOSE instead of closing at once.

#include <QMainWindow>

#include "os2/resources.h"
#include "os2/types.h"

namespace os2::detail {

class FrameWindow : public QMainWindow {
 public:
  explicit FrameWindow(HWND handle);
  void setClient(HWND client) { client_ = client; }
  HWND client() const { return client_; }

  // Menu commands are posted to the client as WM_COMMAND.
  void buildMenu(const MenuResource& menu);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  HWND handle_;
  HWND client_ = 0;
};

MRESULT frameProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

}  // namespace os2::detail
