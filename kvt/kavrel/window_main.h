#pragma once
// The decoder program with its window: when it has one, and running it.

#include "kvt/kavrel/kavrel_program.h"
#include "kvt/kavrel/session_log.h"

namespace kvt {

// Runs the decoder's work under Qt's event loop with the window until the
// library closes the decoder or the person closes the window. controlFd < 0:
// started by hand, only the window uses the line.
int runWithWindow(int argc, char** argv, int controlFd, KavrelProgram::Options options, SessionLog& log);

}  // namespace kvt
