/* A program of its own, built against the installed header and library:
 * opens the decoder by its OS/2 path, dials entry 1 and prints the first
 * page. Each call's code goes to standard error; the exit code is the first
 * code that was not the one expected (the codes are the installed constants). */
#include <stdio.h>

#include "decoder/kvtapi.h"

static int failed = 0;

static void expect(const char* operation, KvtCode code, KvtCode wanted) {
  fprintf(stderr, "%s %u\n", operation, (unsigned)code);
  if (code != wanted && failed == 0) failed = code == KVT_OK ? KVT_LAST_KNOWN_CODE + 1 : code;
}

static void check(const char* operation, KvtCode code) { expect(operation, code, KVT_OK); }

int main(int argc, char** argv) {
  char page[1024] = {0};
  (void)argc;
  check("KvtInitializeDLL", KvtInitializeDLL());
  expect("KvtConnect unopened", KvtConnect(1), KVT_NOT_OPENED);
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
