#pragma once
// List box windows over a QListView. Each line keeps its code page 850
// bytes, so a line reads back exactly as it was inserted; its text for the
// screen is made only when it is shown. The lines are the list box's own or
// those of a source (os2/list_source.h).

#include <QAbstractListModel>
#include <QListView>

#include <string>
#include <vector>

#include "os2/list_source.h"
#include "os2/types.h"

namespace os2::detail {

// The list box's own lines.
class OwnedLines : public ListSource {
 public:
  std::size_t lineCount() const override;
  std::string line(std::size_t index) const override;
  std::optional<std::size_t> insertLine(std::size_t index, std::string_view text) override;
  bool removeLine(std::size_t index) override;
  void removeAll() override;

 private:
  std::vector<std::string> lines_;  // the window's thread only
};

// What the view sees of a source: as many rows as it has been told of.
// Changes made on the view's thread are passed on as they are; changes from
// other threads are caught up with once the view's thread gets to them.
class LineModel : public QAbstractListModel {
 public:
  explicit LineModel(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void show(ListSource* source);
  void apply(const ListSource::Change& change);
  void catchUp();

 private:
  ListSource* source_ = nullptr;
  int shown_ = 0;
};

class ListBox : public QListView {
 public:
  ListBox(ULONG style, QWidget* parent);
  ~ListBox() override;

  ListSource& source() { return *source_; }
  void setSource(ListSource* source);
  void becomeLog();

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  void watchSource();
  void followNewest();
  bool showWholeLine(QEvent* event);

  OwnedLines own_;
  ListSource* source_ = &own_;
  LineModel* model_;
  bool log_ = false;
  bool following_ = true;
  bool followPending_ = false;
};

MRESULT listBoxProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

}  // namespace os2::detail
