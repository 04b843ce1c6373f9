// What lintrove_probe and its hook DLL share to read the words stored in the
// canvas bitmap of a running GdipLintrove: the probe fills a request into a
// named section, posts kReadWordsMessage to the canvas with its process id as
// wParam, and waits for the named event; the hook, on the program's GUI
// thread, answers in the same section and sets the event.
#pragma once

#include <windows.h>

#include <cwchar>

const wchar_t kReadWordsMessage[] = L"LintroveProbeReadWords";
const int kMaxWords = 1024;

enum ProbeWordsStatus : LONG {
    kWordsRead = 0,
    kWordsNoBitmap = 1,     // no gdiplus.dll loaded, or no bitmap in the canvas's user data
    kWordsLockFailed = 2,   // GdipBitmapLockBits refused
    kWordsOutside = 3,      // a point lies outside the bitmap; no word was read
};

struct ProbeWords {
    LONG count;  // points asked for, 0..kMaxWords
    POINT points[kMaxWords];
    // The answer.
    LONG status;
    UINT width;
    UINT height;
    INT pixelFormat;  // the bitmap's own format, not the lock's
    DWORD words[kMaxWords];
    // What the program's GUI thread still had waiting in its queue when the hook
    // answered: the high word of GetQueueStatus(QS_INPUT), 0 when every mouse
    // and key message that had reached the thread was handled.
    DWORD queuedInput;
    // Asked for by "hold": once it has answered, the hook keeps the program's
    // GUI thread waiting on the let-go event (at most kHoldMs), so that input
    // sent meanwhile is all waiting when the program next looks.
    LONG hold;
};

const DWORD kHoldMs = 10000;

// The name of the event that lets a held GUI thread go on.
inline void ProbeLetGoName(DWORD probeId, wchar_t* name, size_t size) {
    std::swprintf(name, size, L"LintroveProbeLetGo.%lu", static_cast<unsigned long>(probeId));
}

// The names of one probe's section and event, made from its process id.
inline void ProbeWordsNames(DWORD probeId, wchar_t* section, wchar_t* event, size_t size) {
    std::swprintf(section, size, L"LintroveProbeWords.%lu", static_cast<unsigned long>(probeId));
    std::swprintf(event, size, L"LintroveProbeWordsReady.%lu", static_cast<unsigned long>(probeId));
}
