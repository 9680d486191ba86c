#include "os2/resources.h"
#include "transfer/program.h"
#include "transfer/res/resources.h"

int main() {
  os2::setProgramResources(uebpm::res::programResources());
  return uebpm::programEntry();
}
