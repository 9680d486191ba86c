#include "transfer/warning_beep.h"

#include "os2/dos.h"

namespace uebpm {

int warningBeep() {
  DosBeep(300, 35);
  DosBeep(600, 35);
  DosBeep(900, 35);
  return 0;
}

}  // namespace uebpm
