#include "transfer/data_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cp850/literal.h"
#include "os2/message_box.h"
#include "os2/message_queue.h"
#include "os2/styles.h"
#include "settings/atomic_file.h"
#include "transfer/app_state.h"
#include "transfer/data_file_contents.h"
#include "transfer/data_line.h"
#include "transfer/online/busy_workers.h"
#include "transfer/transfer_list.h"
#include "transfer/workspace.h"

namespace uebpm {

namespace {

using namespace cp850::literals;
namespace fs = std::filesystem;

constexpr const char* kFileName = "KVTDATA.LST";
constexpr int kLinesPerBlock = 8;
// Far above any real queue (10 000 transfers take about 1 MB); a larger
// "data file" is not one.
constexpr std::size_t kLargestFile = 64u << 20;

void showBox(const char* text, const char* caption, ULONG style) {
  WinMessageBox(HWND_DESKTOP, appState.hwndClient, text, caption, 1, style);
}

void showSaveError() { showBox("Fehler beim Speichern der Daten"_cp850, "Daten speichern"_cp850, MB_OK | MB_MOVEABLE); }

void showLoadError() { showBox("Fehler beim Laden der Daten"_cp850, "Daten laden"_cp850, MB_OK | MB_MOVEABLE); }

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The file that is really written: the target of a link, so that the link
// stays.
fs::path writeTarget() {
  std::error_code error;
  const fs::path resolved = fs::canonical(kFileName, error);
  return error ? fs::current_path(error) / kFileName : resolved;
}

// Every block's seven field lines, or the number of the first block that
// the file cannot hold.
bool collectLines(std::string& out, int& refusedBlock) {
  const int count = appState.transferCount;
  out.reserve(static_cast<std::size_t>(count) * 100);
  for (int block = 0; block < count; ++block) {
    std::array<std::string, kFieldCount> texts;
    DataFields fields;
    for (int field = 0; field < kFieldCount; ++field) {
      readTransferLine(kLinesPerBlock * block + 1 + field);
      texts[static_cast<std::size_t>(field)] = workspace.lineBuffer;
      if (!writableField(field, texts[static_cast<std::size_t>(field)])) {
        refusedBlock = block + 1;
        return false;
      }
    }
    for (std::size_t field = 0; field < texts.size(); ++field) fields[field] = texts[field];
    appendDataLine(out, fields);
  }
  return true;
}

// A message box shows a few numbers, not a million: the first ones say
// where to look.
constexpr std::size_t kRefusedLinesNamed = 20;

std::string refusedLinesText(const std::vector<int>& lines) {
  std::string text = "Zeilen nicht geladen (fehlerhaft): "_cp850;
  const std::size_t named = std::min(lines.size(), kRefusedLinesNamed);
  for (std::size_t i = 0; i < named; ++i) text += fmt::format("{}{}", i == 0 ? "" : ", ", lines[i]);
  if (lines.size() > named) text += fmt::format(" ... und {} weitere", lines.size() - named);
  return text;
}

void storeAndQueue(const DataFields& fields) {
  for (int index = 0; index < kFieldCount; ++index) {
    const std::string_view text = fields[static_cast<std::size_t>(index)];
    copyText(workspace.lineBuffer, sizeof workspace.lineBuffer, text);
    storeField(index);
  }
  appendTransfer();
}

// What the reader's last pass leaves after the final line end: every field
// empty, the bank code set.
void storeEmptyPass() {
  for (int index = 0; index < kFieldCount; ++index) {
    workspace.lineBuffer[0] = '\0';
    storeField(index);
  }
}

}  // namespace

void saveTransfers() {
  const bool existed = pathExists(kFileName);
  std::fstream& file = workspace.file;
  std::error_code error;
  // In use by a send run, or something other than a file (a pipe would
  // hold the save forever).
  if (file.is_open() || (existed && !fs::is_regular_file(kFileName, error))) {
    showSaveError();
    return;
  }
  // Opened without emptying it: a file that cannot be written is reported
  // before anything changes.
  file.clear();
  file.open(kFileName, std::ios::out | std::ios::app | std::ios::binary);
  if (!file) {
    file.clear();
    showSaveError();
    return;
  }
  file.close();
  const auto removeCreated = [existed] {
    std::error_code ignored;
    if (!existed) fs::remove(kFileName, ignored);
  };

  std::string contents;
  int refusedBlock = 0;
  if (!collectLines(contents, refusedBlock)) {
    removeCreated();
    const std::string text = fmt::format(
        fmt::runtime("Daten nicht gespeichert: Überweisung {} enthält ein Komma oder einen Zeilenumbruch"_cp850),
        refusedBlock);
    showBox(text.c_str(), "Daten speichern"_cp850, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
    return;
  }
  bool ignored = false;
  const settings::Status written =
      settings::writeFileAtomically(writeTarget(), contents, 0644, settings::WriteMode::Replace, ignored);
  if (!written.ok()) {
    removeCreated();
    showSaveError();
  }
}

namespace {

// What one reading of the file found; made off the window thread.
struct DataFileRead {
  bool opened = false;
  bool readFailed = false;
  LONG replace = 0;
  std::string bytes;
  DataFileContents contents;  // views into bytes
};

std::unique_ptr<DataFileRead> readDataFile(LONG replace) {
  auto read = std::make_unique<DataFileRead>();
  read->replace = replace;
  std::error_code error;
  if (!fs::is_regular_file(kFileName, error)) return read;
  std::ifstream file(kFileName, std::ios::binary);
  if (!file) return read;
  read->opened = true;
  char chunk[1 << 16];
  while (read->bytes.size() <= kLargestFile) {
    file.read(chunk, sizeof chunk);
    read->bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (!file) break;
  }
  read->readFailed = file.bad() || !file.eof();
  read->contents = readDataFileContents(read->bytes, read->readFailed);
  return read;
}

void queueContents(const DataFileContents& contents, bool readFailed, LONG replace) {
  if (contents.tooManyTransfers) {
    const std::string text = fmt::format(
        fmt::runtime("Die Datei enthält mehr als {} Überweisungen und wird nicht geladen"_cp850), kMostTransfers);
    showBox(text.c_str(), "Daten laden"_cp850, MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
    return;
  }
  if (replace != 0) deleteAllTransfers();
  for (const DataFields& fields : contents.transfers) storeAndQueue(fields);
  if (contents.endsWithLineEnd) storeEmptyPass();
  if (!contents.refusedLines.empty()) {
    showBox(refusedLinesText(contents.refusedLines).c_str(), "Daten laden"_cp850,
            MB_OK | MB_ICONEXCLAMATION | MB_MOVEABLE);
  }
  if (readFailed) showLoadError();
}

void queueRead(const DataFileRead& read) {
  if (!read.opened) {
    showLoadError();
    return;
  }
  queueContents(read.contents, read.readFailed, read.replace);
}

}  // namespace

void loadTransfers(LONG replace) {
  // In use by a send run, which owns the file stream and the queue.
  if (workspace.file.is_open()) {
    showLoadError();
    return;
  }
  queueRead(*readDataFile(replace));
}

void queueDataFile(std::string_view bytes, bool readFailed, LONG replace) {
  queueContents(readDataFileContents(bytes, readFailed), readFailed, replace);
}

void loadWorker(ULONG replace) {
  try {
    auto read = readDataFile(static_cast<LONG>(replace));
    // The client window owns it from here (queueDataFileRead).
    if (WinPostMsg(appState.hwndClient, kDataFileReadMessage, MPFROMP(read.get()), nullptr)) {
      read.release();
    } else {
      busyWorkers.load = 0;
    }
  } catch (...) {
    // No memory for the file: nothing is queued, and the load ends.
    busyWorkers.load = 0;
  }
  workerEnded();
}

void queueDataFileRead(MPARAM read) {
  const std::unique_ptr<DataFileRead> owned(static_cast<DataFileRead*>(PVOIDFROMMP(read)));
  busyWorkers.load = 0;
  queueRead(*owned);
}

}  // namespace uebpm
