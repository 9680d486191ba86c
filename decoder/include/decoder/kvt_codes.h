/*
 * The codes every Kvt* operation returns. KvtGetErrorString gives each its
 * German text; a later version may add codes after the last one here, so a
 * caller treats an unknown nonzero code as a failure.
 */
#ifndef KVTDEMO_DECODER_KVT_CODES_H
#define KVTDEMO_DECODER_KVT_CODES_H

typedef unsigned short KvtCode;

enum {
  KVT_OK = 0,                /* success */
  KVT_NOT_INITIALIZED = 1,   /* KvtInitializeDLL was not called first */
  KVT_NOT_OPENED = 2,        /* no decoder is open (KvtOpen missing or failed) */
  KVT_ALREADY_OPEN = 3,      /* KvtOpen while a decoder is open */
  KVT_DECODER_NOT_FOUND = 4, /* the path does not lead to the decoder program */
  KVT_DECODER_START = 5,     /* the decoder program did not start or answer */
  KVT_NO_DIAL_ENTRY = 6,     /* the dial entry does not exist */
  KVT_LINE_REFUSED = 7,      /* the service could not be reached or refused */
  KVT_NOT_CONNECTED = 8,     /* no connection is up */
  KVT_ALREADY_CONNECTED = 9, /* KvtConnect while connected */
  KVT_LINE_LOST = 10,        /* the service dropped the line */
  KVT_TIMEOUT = 11,          /* the page did not arrive in time */
  KVT_BAD_ARGUMENT = 12,     /* an argument is out of range or malformed */
  KVT_CANNOT_TYPE = 13,      /* the character cannot be sent as a key */
  KVT_NO_PAGE = 14,          /* no page has arrived yet */
  KVT_DECODER_LOST = 15,     /* the decoder program ended unexpectedly */
  KVT_INTERRUPTED = 16,      /* a wait was ended by a hang-up or close */
  KVT_SETTINGS = 17,         /* the settings store could not be read */
  KVT_INTERNAL = 18,         /* an unexpected internal fault */
  KVT_PICTURE_NOT_SAVED = 19, /* the page picture could not be written */
  KVT_TEXT_NOT_FOUND = 20    /* the page does not show the text looked for */
};

#define KVT_LAST_KNOWN_CODE 20

#endif
