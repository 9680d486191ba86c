/* A program of its own, built against the installed header and library:
 * opens the decoder by its OS/2 path, dials entry 1 and prints the first
 * page. Each call's code goes to standard error; the exit code is the first
 * nonzero code. */
#include <stdio.h>

#include "decoder/kvtapi.h"

static int failed = 0;

static void check(const char* operation, KvtCode code) {
  fprintf(stderr, "%s %u\n", operation, (unsigned)code);
  if (code != 0 && failed == 0) failed = code;
}

int main(int argc, char** argv) {
  char page[1024] = {0};
  (void)argc;
  check("KvtInitializeDLL", KvtInitializeDLL());
  check("KvtOpen", KvtOpen("E:\\KAVREL\\KAVREL.EXE", argv[0], 0));
  check("KvtConnect", KvtConnect(1));
  check("KvtReadText", KvtReadText(0, 0, 39, 23, page, sizeof page));
  puts(page);
  check("KvtDisconnect", KvtDisconnect());
  check("KvtTerminate", KvtTerminate());
  check("KvtClose", KvtClose());
  check("KvtTerminateDLL", KvtTerminateDLL());
  return failed;
}
