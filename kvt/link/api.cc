// The decoder library: the Kvt* operations over one decoder program.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "cp850/cp850.h"
#include "cept/screen.h"
#include "cept/text_export.h"
#include "decoder/kvt_extensions.h"
#include "decoder/kvtapi.h"
#include "decoder/return_codes.h"
#include "kvt/link/kavrel_link.h"
#include "kvt/link/kavrel_path.h"
#include "kvt/decoder_settings.h"
#include "kvt/frame.h"
#include "kvt/install_dirs.h"

namespace {

using decoder::ReturnCode;
using decoder::toCode;
using kvt::KavrelLink;
using kvt::Operation;
using kvt::Request;
using kvt::Response;
using namespace std::chrono_literals;

// How long a request may take beyond its own time before the decoder
// program counts as hanging.
constexpr auto kAnswerMargin = 10s;
constexpr auto kConnectLimit = 15s + kAnswerMargin;
// Longest text a request carries (a frame holds a little more).
constexpr std::size_t kMaxRequestText = kvt::kMaxFrameSize - 64;

class Library {
 public:
  // A process forked from the one that opened the decoder shares its
  // socket: whatever the copy did would reach the parent's decoder program
  // (a close would shut the socket down for both). In the copy every call
  // answers "not opened" at once, without taking a lock that a thread of
  // the parent may have held at the fork.
  bool inForkedCopy() const {
    const pid_t owner = owner_.load(std::memory_order_relaxed);
    return owner != 0 && owner != ::getpid();
  }

  KvtCode initialize() {
    std::lock_guard lock(mutex_);
    initialized_ = true;
    return 0;
  }

  KvtCode open(const char* path, const char* applicationName, unsigned long options) {
    std::lock_guard lock(mutex_);
    if (!initialized_) return fail(ReturnCode::NotInitialized);
    if (path == nullptr || applicationName == nullptr || options != 0) return fail(ReturnCode::BadArgument);
    if (link_) return fail(ReturnCode::AlreadyOpen);

    settings::Status settingsError;
    kvt::KavrelPathContext context;
    context.drive = [&](char letter) { return kvt::driveDirectory(letter, &settingsError); };
    context.defaultDriveRoot = kvt::defaultDriveRoot();
    context.installDirectory = kvt::decoderInstallDir();
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) context.currentDirectory = cwd;
    const kvt::ResolvedPath resolved = kvt::resolveKavrelPath(path, context);
    if (!settingsError.ok()) return fail(ReturnCode::Settings, settingsError.message());
    if (!resolved.file) return fail(ReturnCode::DecoderNotFound, "\"" + std::string(path) + "\", gesucht: " + resolved.looked);

    std::shared_ptr<KavrelLink> link;
    const kvt::LinkStatus started = KavrelLink::start(*resolved.file, applicationName, link);
    if (!started.ok()) return fail(started.code(), started.message());
    link_ = std::move(link);
    owner_ = ::getpid();
    return 0;
  }

  KvtCode connect(unsigned short entry) {
    if (entry == 0) return fail(ReturnCode::BadArgument);
    Request request;
    request.operation = Operation::Connect;
    request.number = entry;
    return call(request, kConnectLimit).code;
  }

  KvtCode writeText(const char* text) {
    if (text == nullptr) return fail(ReturnCode::BadArgument);
    Request request;
    request.operation = Operation::Key;
    if (std::strcmp(text, "\\#") == 0) {
      request.keyKind = kvt::KeyKind::Send;
    } else if (std::strcmp(text, "\\*") == 0) {
      request.keyKind = kvt::KeyKind::Start;
    } else if (std::strlen(text) == 1) {
      request.keyKind = kvt::KeyKind::Character;
      request.character = static_cast<std::uint8_t>(text[0]);
    } else {
      return fail(ReturnCode::BadArgument, "KvtWriteText erwartet ein Zeichen");
    }
    return call(request, kAnswerMargin).code;
  }

  KvtCode waitDct(unsigned short seconds) {
    Request request;
    request.operation = Operation::Wait;
    request.number = seconds;
    return call(request, std::chrono::seconds(seconds) + kAnswerMargin).code;
  }

  KvtCode readText(int row0, int col0, int row1, int col1, char* buffer, unsigned int length) {
    if (buffer == nullptr || length == 0 || !cept::validTextArea(row0, col0, row1, col1)) {
      return fail(ReturnCode::BadArgument);
    }
    Request request;
    request.operation = Operation::ReadText;
    request.row0 = static_cast<std::uint8_t>(row0);
    request.col0 = static_cast<std::uint8_t>(col0);
    request.row1 = static_cast<std::uint8_t>(row1);
    request.col1 = static_cast<std::uint8_t>(col1);
    const Response response = call(request, kAnswerMargin);
    if (response.code != 0) return response.code;
    const std::size_t copied = std::min<std::size_t>(response.text.size(), length - 1);
    std::memcpy(buffer, response.text.data(), copied);
    buffer[copied] = '\0';
    return 0;
  }

  KvtCode errorString(KvtCode code, char* buffer, unsigned int length) {
    if (buffer == nullptr || length == 0) return toCode(ReturnCode::BadArgument);
    std::string text = decoder::returnCodeText(code);
    if (!inForkedCopy()) {
      std::lock_guard lock(detailsMutex_);
      if (const auto it = details_.find(code); it != details_.end() && !it->second.empty()) {
        text += " (" + it->second + ")";
      }
    }
    const std::size_t copied = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return 0;
  }

  KvtCode connectHost(const char* entry) {
    if (entry == nullptr || *entry == '\0' || std::strlen(entry) > kMaxRequestText) return fail(ReturnCode::BadArgument);
    Request request;
    request.operation = Operation::ConnectHost;
    request.text = entry;
    return call(request, kConnectLimit).code;
  }

  KvtCode savePicture(const char* path) {
    if (path == nullptr || *path == '\0') return fail(ReturnCode::BadArgument, "kein Dateiname");
    // The decoder program may stand in another directory than the caller.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || absolute.string().size() > kMaxRequestText) return fail(ReturnCode::BadArgument, path);
    Request request;
    request.operation = Operation::SavePicture;
    request.text = absolute.string();
    return call(request, kAnswerMargin).code;
  }

  KvtCode findText(const char* text, int* row, int* column) {
    if (text == nullptr || *text == '\0') return fail(ReturnCode::BadArgument, "kein Text");
    Request request;
    request.operation = Operation::ReadText;
    request.row1 = cept::kRows - 1;
    request.col1 = cept::kColumns - 1;
    const Response response = call(request, kAnswerMargin);
    if (response.code != 0) return response.code;
    // One row per line of the page text: a match never runs over a row's end.
    const std::string_view wanted = text;
    std::string_view rows = response.text;
    for (int r = 0;; ++r) {
      const std::size_t end = rows.find('\n');
      const std::string_view line = rows.substr(0, end);
      if (const std::size_t at = line.find(wanted); at != std::string_view::npos) {
        if (row != nullptr) *row = r;
        if (column != nullptr) *column = static_cast<int>(at);
        return 0;
      }
      if (end == std::string_view::npos) break;
      rows.remove_prefix(end + 1);
    }
    return fail(ReturnCode::TextNotFound, "\"" + cp850::toUtf8(wanted) + "\"");
  }

  KvtCode readPageAnsi(char* buffer, unsigned int length, unsigned int* needed) {
    if (buffer == nullptr && length != 0) return fail(ReturnCode::BadArgument);
    std::string page;
    for (int row = 0; row < cept::kRows; ++row) {
      Request request;
      request.operation = Operation::ReadAnsi;
      request.number = static_cast<std::uint16_t>(row);
      const Response response = call(request, kAnswerMargin);
      if (response.code != 0) return response.code;
      if (row != 0) page += '\n';
      page += response.text;
    }
    if (needed != nullptr) *needed = static_cast<unsigned int>(page.size() + 1);
    if (page.size() + 1 > length) {
      return fail(ReturnCode::BadArgument, "Puffer zu klein: " + std::to_string(page.size() + 1) + " Bytes nötig");
    }
    std::memcpy(buffer, page.data(), page.size());
    buffer[page.size()] = '\0';
    return 0;
  }

  KvtCode disconnect() {
    Request request;
    request.operation = Operation::Disconnect;
    return call(request, kAnswerMargin).code;
  }

  KvtCode terminate() {
    Request request;
    request.operation = Operation::Terminate;
    const Response response = call(request, kAnswerMargin);
    // The decoder program has ended: until KvtClose every call finds the
    // decoder not opened, as before KvtOpen, rather than a broken line.
    if (response.code == 0) {
      std::lock_guard lock(mutex_);
      terminated_ = true;
    }
    return response.code;
  }

  KvtCode close() {
    std::shared_ptr<KavrelLink> link;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) return fail(ReturnCode::NotInitialized);
      link = std::move(link_);
      terminated_ = false;
      owner_ = 0;
    }
    if (!link) return fail(ReturnCode::NotOpened);
    link->close();
    return 0;
  }

  KvtCode terminateLibrary() {
    std::shared_ptr<KavrelLink> link;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) return fail(ReturnCode::NotInitialized);
      initialized_ = false;
      link = std::move(link_);
      terminated_ = false;
      owner_ = 0;
    }
    if (link) link->close();
    return 0;
  }

 private:
  Response call(const Request& request, std::chrono::milliseconds limit) {
    std::shared_ptr<KavrelLink> link;
    {
      std::lock_guard lock(mutex_);
      if (!initialized_) return failed(ReturnCode::NotInitialized);
      if (!link_ || terminated_) return failed(ReturnCode::NotOpened);
      link = link_;
    }
    Response response = link->call(request, limit);
    if (response.code != 0) fail(response.code, response.text);
    return response;
  }

  Response failed(ReturnCode code) { return {0, fail(code), {}}; }

  // Records the detail of the latest failure with this code for
  // KvtGetErrorString.
  KvtCode fail(ReturnCode code, const std::string& detail = {}) { return fail(toCode(code), detail); }
  KvtCode fail(KvtCode code, const std::string& detail) {
    std::lock_guard lock(detailsMutex_);
    details_[code] = toCp850(detail);
    return code;
  }

  // Details come as UTF-8 (paths, system messages); the texts of the
  // interface are CP850, with '?' for what CP850 lacks.
  static std::string toCp850(const std::string& utf8) { return cp850::fromUtf8Lossy(utf8); }

  std::mutex mutex_;
  bool initialized_ = false;
  std::shared_ptr<KavrelLink> link_;
  bool terminated_ = false;           // KvtTerminate has ended the decoder program
  std::atomic<pid_t> owner_{0};       // the process that opened link_
  std::mutex detailsMutex_;  // taken after mutex_, never before
  std::map<KvtCode, std::string> details_;
};

// Never destroyed: a program may end while a decoder call is still running
// in another thread; the decoder program ends by itself when its socket
// closes with the process.
Library& library() {
  static Library* instance = new Library;
  return *instance;
}

// Every operation but the error text, as the process that opened the decoder
// sees it; in a forked copy of that process: "not opened", at once.
template <typename Operation>
KvtCode inOpener(Operation operation) {
  if (library().inForkedCopy()) return toCode(ReturnCode::NotOpened);
  return operation(library());
}

}  // namespace

extern "C" {

KvtCode KvtInitializeDLL(void) {
  return inOpener([](Library& l) { return l.initialize(); });
}
KvtCode KvtOpen(const char* decoderPath, const char* applicationName, unsigned long options) {
  return inOpener([&](Library& l) { return l.open(decoderPath, applicationName, options); });
}
KvtCode KvtConnect(unsigned short entry) {
  return inOpener([&](Library& l) { return l.connect(entry); });
}
KvtCode KvtWriteText(const char* text) {
  return inOpener([&](Library& l) { return l.writeText(text); });
}
KvtCode KvtWaitDCT(unsigned short seconds) {
  return inOpener([&](Library& l) { return l.waitDct(seconds); });
}
KvtCode KvtReadText(int col0, int row0, int col1, int row1, char* buffer, unsigned int length) {
  return inOpener([&](Library& l) { return l.readText(row0, col0, row1, col1, buffer, length); });
}
KvtCode KvtGetErrorString(KvtCode code, char* buffer, unsigned int length) {
  return library().errorString(code, buffer, length);
}
KvtCode KvtDisconnect(void) {
  return inOpener([](Library& l) { return l.disconnect(); });
}
KvtCode KvtTerminate(void) {
  return inOpener([](Library& l) { return l.terminate(); });
}
KvtCode KvtClose(void) {
  return inOpener([](Library& l) { return l.close(); });
}
KvtCode KvtTerminateDLL(void) {
  return inOpener([](Library& l) { return l.terminateLibrary(); });
}

KvtCode KvtSavePagePicture(const char* path) {
  return inOpener([&](Library& l) { return l.savePicture(path); });
}
KvtCode KvtFindText(const char* text, int* row, int* column) {
  return inOpener([&](Library& l) { return l.findText(text, row, column); });
}
KvtCode KvtConnectHost(const char* entry) {
  return inOpener([&](Library& l) { return l.connectHost(entry); });
}
KvtCode KvtReadPageAnsi(char* buffer, unsigned int length, unsigned int* needed) {
  return inOpener([&](Library& l) { return l.readPageAnsi(buffer, length, needed); });
}

}  // extern "C"
