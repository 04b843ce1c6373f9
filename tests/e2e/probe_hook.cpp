// lintrove_probe_hook.dll: the test suite's window into the canvas bitmap of a
// running GdipLintrove. Only the program's own process can lock its GDI+
// bitmap, so lintrove_probe installs ProbeGetMessageHook on the program's GUI
// thread (SetWindowsHookExW, WH_GETMESSAGE), which loads this DLL into it.
// The hook acts on one registered message only, between two of the program's
// messages, when no stroke handler holds a lock: it locks the bitmap whole for
// reading as PixelFormat32bppARGB, as the program itself does, through the
// gdiplus.dll the program has loaded, and copies out the words the probe asked
// for. It never writes a pixel. Never part of the shipped program.
#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "tests/support/probe_words.h"

namespace {

typedef Gdiplus::GpStatus(WINGDIPAPI* LockBitsFunction)(Gdiplus::GpBitmap*, const Gdiplus::GpRect*, UINT,
                                                          Gdiplus::PixelFormat, Gdiplus::BitmapData*);
typedef Gdiplus::GpStatus(WINGDIPAPI* UnlockBitsFunction)(Gdiplus::GpBitmap*, Gdiplus::BitmapData*);
typedef Gdiplus::GpStatus(WINGDIPAPI* PixelFormatFunction)(Gdiplus::GpImage*, Gdiplus::PixelFormat*);

void ReadWords(HWND canvas, ProbeWords* request) {
    request->status = kWordsNoBitmap;
    HMODULE gdiplus = GetModuleHandleW(L"gdiplus.dll");
    Gdiplus::GpBitmap* bitmap = reinterpret_cast<Gdiplus::GpBitmap*>(GetWindowLongPtrW(canvas, GWLP_USERDATA));
    if (gdiplus == nullptr || bitmap == nullptr) return;
    LockBitsFunction lockBits = reinterpret_cast<LockBitsFunction>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdipBitmapLockBits")));
    UnlockBitsFunction unlockBits = reinterpret_cast<UnlockBitsFunction>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdipBitmapUnlockBits")));
    PixelFormatFunction pixelFormat = reinterpret_cast<PixelFormatFunction>(
        reinterpret_cast<void*>(GetProcAddress(gdiplus, "GdipGetImagePixelFormat")));
    if (lockBits == nullptr || unlockBits == nullptr || pixelFormat == nullptr) return;

    Gdiplus::PixelFormat format = 0;
    pixelFormat(reinterpret_cast<Gdiplus::GpImage*>(bitmap), &format);
    request->pixelFormat = format;
    Gdiplus::BitmapData data = {};
    if (lockBits(bitmap, nullptr, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok ||
        data.Scan0 == nullptr) {
        request->status = kWordsLockFailed;
        return;
    }
    request->width = data.Width;
    request->height = data.Height;
    request->status = kWordsRead;
    const LONG count = std::min<LONG>(std::max<LONG>(request->count, 0), kMaxWords);
    for (LONG i = 0; i < count; ++i) {
        const POINT p = request->points[i];
        if (p.x < 0 || p.y < 0 || static_cast<UINT>(p.x) >= data.Width || static_cast<UINT>(p.y) >= data.Height) {
            request->status = kWordsOutside;
            break;
        }
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + static_cast<INT_PTR>(p.y) * data.Stride;
        request->words[i] = reinterpret_cast<const DWORD*>(row)[p.x];
    }
    unlockBits(bitmap, &data);
}

// Answers one request of the probe whose process id is probeId.
void Answer(HWND canvas, DWORD probeId) {
    wchar_t sectionName[64];
    wchar_t eventName[64];
    ProbeWordsNames(probeId, sectionName, eventName, 64);
    HANDLE section = OpenFileMappingW(FILE_MAP_WRITE, FALSE, sectionName);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    if (section != nullptr && ready != nullptr) {
        void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(ProbeWords));
        if (view != nullptr) {
            ProbeWords* request = static_cast<ProbeWords*>(view);
            ReadWords(canvas, request);
            request->queuedInput = HIWORD(GetQueueStatus(QS_INPUT));
            const bool hold = request->hold != 0;
            UnmapViewOfFile(view);
            HANDLE letGo = nullptr;
            if (hold) {
                wchar_t letGoName[64];
                ProbeLetGoName(probeId, letGoName, 64);
                letGo = OpenEventW(SYNCHRONIZE, FALSE, letGoName);
            }
            SetEvent(ready);
            if (letGo != nullptr) {
                WaitForSingleObject(letGo, kHoldMs);
                CloseHandle(letGo);
            }
        }
    }
    if (ready != nullptr) CloseHandle(ready);
    if (section != nullptr) CloseHandle(section);
}

UINT readWordsMessage = 0;

}  // namespace

extern "C" LRESULT CALLBACK ProbeGetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        if (readWordsMessage == 0) readWordsMessage = RegisterWindowMessageW(kReadWordsMessage);
        MSG* message = reinterpret_cast<MSG*>(lParam);
        if (message->message == readWordsMessage) {
            // The program must not see a message it does not know.
            message->message = WM_NULL;
            Answer(message->hwnd, static_cast<DWORD>(message->wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
