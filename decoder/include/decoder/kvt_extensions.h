/*
 * Operations of the decoder library beyond the eleven the programs use: for
 * tests and for scripting (the kvt command). Same conventions as kvtapi.h:
 * 8-bit texts, a KvtCode result, any thread.
 */
#ifndef KVTDEMO_DECODER_KVT_EXTENSIONS_H
#define KVTDEMO_DECODER_KVT_EXTENSIONS_H

#include "decoder/kvtapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Saves the current page as a PNG picture at path, in the 4:3 shape of a
 * videotex screen (480 x 360 pixels); with KVT_PAGE_PICTURE=grid in the
 * environment of KvtOpen's caller, as the page's grid (480 x 240, one pixel
 * per logical pixel). A relative path is taken from the caller's current
 * directory. The file is replaced whole or left as it was. */
KVTAPI KvtCode KvtSavePagePicture(const char* path);

/* Whether the current page shows text (8-bit, code page 850) within one row,
 * as KvtReadText gives the page: one character per cell, so a letter composed
 * of accent and base letter counts as one. 0 with the first place found, top
 * row first, in *row and *column (from 0; either may be NULL); TextNotFound
 * when the page does not show it; an empty text is BadArgument. */
KVTAPI KvtCode KvtFindText(const char* text, int* row, int* column);

/* Dials a host given as a dial entry text, "tcp:HOST:PORT" (HOST may be an
 * [IPv6] address), instead of an entry of the dial list. Otherwise as
 * KvtConnect. */
KVTAPI KvtCode KvtConnectHost(const char* entry);

/* Copies the page with its colours for a terminal into buffer: UTF-8 with
 * 24-bit colour escapes, 24 rows joined by a line feed, NUL-terminated.
 * *needed (when not NULL) receives the size the text takes with its NUL; a
 * buffer that is too small gets nothing and the code BadArgument. */
KVTAPI KvtCode KvtReadPageAnsi(char* buffer, unsigned int length, unsigned int* needed);

#ifdef __cplusplus
}
#endif

#endif
