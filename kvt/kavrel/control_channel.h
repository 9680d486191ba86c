#pragma once
// The library's requests on the control socket, answered from the line
// session and the page it shows. One request at a time arrives; dials and
// waits are answered later, when the line decides (see LineSession).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cept/screen.h"
#include "decoder/return_codes.h"
#include "kvt/frame.h"
#include "kvt/kavrel/line_session.h"
#include "kvt/kavrel/session_log.h"

namespace kvt {

class ControlChannel {
 public:
  using Clock = std::chrono::steady_clock;
  // Writes the screen as a PNG file; an error text when it cannot.
  using PictureWriter =
      std::function<std::optional<std::string>(const cept::Screen& screen, const std::filesystem::path& path)>;

  // fd < 0: no library is attached (the decoder was started by hand).
  // picture: none, and page pictures are refused.
  ControlChannel(int fd, LineSession& line, SessionLog& log, PictureWriter picture);

  // The socket while a library is attached and the work goes on.
  std::optional<int> watchedFd() const;
  void onReadable(Clock::time_point now);
  // Sends the answer to request `id` (later answers of the line come here too).
  void reply(std::uint32_t id, decoder::ReturnCode code, std::string text = {});

  bool attached() const { return fd_ >= 0 && !finished_; }
  bool finished() const { return finished_; }
  // Ends the work: the line is hung up, a waiting program is answered.
  void finish();

 private:
  void handle(const Request& request, Clock::time_point now);
  void hello(const Request& request);
  void dial(const Request& request, Clock::time_point now);
  void typeKey(const Request& request);
  void beginWait(const Request& request, Clock::time_point now);
  void disconnect(const Request& request);
  void readText(const Request& request);
  void readAnsi(const Request& request);
  void savePicture(const Request& request);
  // False (and the request answered) unless a program holds a standing line.
  bool programLineUp(const Request& request);

  int fd_;
  LineSession& line_;
  SessionLog& log_;
  PictureWriter picture_;
  bool finished_ = false;
  // The colour rows of the page as it stood when row 0 was asked for: a
  // page is read row by row (a whole one can outgrow a frame), drawn once,
  // and its rows all come from the same moment.
  std::vector<std::string> ansiRows_;
};

}  // namespace kvt
