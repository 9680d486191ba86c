#include "transfer/app_state.h"

namespace uebpm {

AppState appState;

}  // namespace uebpm
