#include "transfer/workspace.h"

namespace uebpm {

// Zero-initialised before the program entry runs: an empty record and a
// closed file stream.
TransferWorkspace workspace;

}  // namespace uebpm
