#pragma once
// The message queue of a user-interface thread. WinPostMsg and WinSendMsg may
// be called from any thread: requests from one thread are carried out in the
// order in which they were made, and a WinSendMsg from another thread waits
// until the window's thread has handled it. Modal loops (message boxes,
// dialogs) keep handling the queue.

#include "os2/types.h"

HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
// Requests that are still waiting are dropped; a sender waiting for one of
// them gets the result 0.
BOOL WinDestroyMsgQueue(HMQ queue);

// Waits for the next posted message; FALSE once it is WM_QUIT. Sent messages
// are handled inside and never returned. The filters are not supported: pass
// 0, 0, 0.
BOOL WinGetMsg(HAB hab, PQMSG message, HWND filter, ULONG first, ULONG last);
MRESULT WinDispatchMsg(HAB hab, PQMSG message);

// For LM_INSERTITEM the text that mp2 points to is copied with the request,
// so the caller may reuse its buffer as soon as this returns.
BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
