/*
 * The decoder's programming interface: eleven operations that open the
 * decoder program, dial a service, type into its pages, wait for pages, read
 * page text and hang up. Texts are NUL-terminated 8-bit strings in code
 * page 850. Every operation returns a KvtCode, KVT_OK (0) for success; the
 * codes are listed in decoder/kvt_codes.h and KvtGetErrorString gives their
 * German text. All operations may be called from any thread.
 */
#ifndef KVTDEMO_DECODER_KVTAPI_H
#define KVTDEMO_DECODER_KVTAPI_H

#ifdef __cplusplus
extern "C" {
#endif

#include "decoder/kvt_codes.h"

#if defined(__GNUC__)
#define KVTAPI __attribute__((visibility("default")))
#else
#define KVTAPI
#endif

/* First call of a program; prepares the library. */
KVTAPI KvtCode KvtInitializeDLL(void);

/* Starts the decoder program at decoderPath (an OS/2-style path such as
 * "E:\KAVREL\KAVREL.EXE" or "KAVREL.EXE"); applicationName is shown by the
 * decoder; options must be 0. Returns 0 once the decoder is ready. */
KVTAPI KvtCode KvtOpen(const char* decoderPath, const char* applicationName, unsigned long options);

/* Dials entry `entry` of the dial list (1 = the built-in service) and returns
 * 0 once the service's first page has arrived. */
KVTAPI KvtCode KvtConnect(unsigned short entry);

/* Types one key: "\#" the send key, "\*" the start key, any other
 * one-character text that character. */
KVTAPI KvtCode KvtWriteText(const char* text);

/* Waits at most `seconds` until the page called up by the keys typed so far
 * has arrived. Returns at once when no key was typed since the last wait. */
KVTAPI KvtCode KvtWaitDCT(unsigned short seconds);

/* Copies the page text from column col0 of row row0 to column col1 of row
 * row1 (counted from 0, inclusive; the whole page is 0, 0, 39, 23) into
 * buffer: code page 850, rows joined by a line feed, cut to length - 1 bytes
 * and always NUL-terminated. */
KVTAPI KvtCode KvtReadText(int col0, int row0, int col1, int row1, char* buffer, unsigned int length);

/* Puts the German text of a code into buffer, NUL-terminated within length. */
KVTAPI KvtCode KvtGetErrorString(KvtCode code, char* buffer, unsigned int length);

/* Hangs up. */
KVTAPI KvtCode KvtDisconnect(void);

/* Ends the decoder program's work; called after KvtDisconnect. */
KVTAPI KvtCode KvtTerminate(void);

/* Ends what KvtOpen opened: the decoder program is gone afterwards. */
KVTAPI KvtCode KvtClose(void);

/* Last call of a program; closes whatever is still open. */
KVTAPI KvtCode KvtTerminateDLL(void);

#ifdef __cplusplus
}
#endif

#endif
