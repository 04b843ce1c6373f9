/*
 * Asks the thread that owns a canvas for words of its bitmap and turns the outcome into a text,
 * empty for success. Read makes the shared section, the events and the hook on first need and
 * keeps them for later calls, so a repeated read of the same thread costs one posted message and
 * one wait. There is a single request block, which the next Read overwrites, so an answer has to
 * be used before then. The destructor copes with a set-up that stopped halfway.
 */
#include "tests/support/canvas_words_reader.h"

#include <algorithm>

namespace {

const DWORD kWordsTimeoutMs = 5000;

}  // namespace

CanvasWordsReader::~CanvasWordsReader() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    if (request_ != nullptr) UnmapViewOfFile(request_);
    if (section_ != nullptr) CloseHandle(section_);
    if (ready_ != nullptr) CloseHandle(ready_);
    if (letGo_ != nullptr) CloseHandle(letGo_);
}

std::string CanvasWordsReader::Read(HWND canvas, const std::vector<POINT>& points, bool hold) {
    if (canvas == nullptr) return "none";
    if (points.size() > static_cast<size_t>(kMaxWords)) return "error at most 1024 words at once";
    if (request_ == nullptr) {
        wchar_t sectionName[64];
        wchar_t eventName[64];
        ProbeWordsNames(GetCurrentProcessId(), sectionName, eventName, 64);
        // Tested apart from request_, so that a call after a failed mapping reuses the section
        // instead of making it again.
        if (section_ == nullptr) {
            section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeWords),
                                          sectionName);
        }
        if (section_ == nullptr) return "error no shared section";
        request_ = static_cast<ProbeWords*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, sizeof(ProbeWords)));
        // Auto-reset and unsignalled at first: the wait below consumes each signal.
        if (ready_ == nullptr) ready_ = CreateEventW(nullptr, FALSE, FALSE, eventName);
        if (request_ == nullptr || ready_ == nullptr) return "error no shared section";
    }
    if (letGo_ == nullptr) {
        wchar_t letGoName[64];
        ProbeLetGoName(GetCurrentProcessId(), letGoName, 64);
        letGo_ = CreateEventW(nullptr, FALSE, FALSE, letGoName);
    }
    if (hold && letGo_ == nullptr) return "error no let-go event";
    const DWORD thread = GetWindowThreadProcessId(canvas, nullptr);
    if (thread != hookedThread_) {
        if (module_ == nullptr) module_ = LoadLibraryW(hookPath_.c_str());
        if (module_ == nullptr) return "error no lintrove_probe_hook.dll beside the probe";
        HOOKPROC procedure = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(module_, "ProbeGetMessageHook")));
        if (procedure == nullptr) return "error the hook DLL exports no ProbeGetMessageHook";
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, procedure, module_, thread);
        // 0 after a failure, which no live thread has as its id, so the next call tries to hook
        // again.
        hookedThread_ = hook_ != nullptr ? thread : 0;
        if (hook_ == nullptr) return "error SetWindowsHookExW failed";
    }
    request_->count = static_cast<LONG>(points.size());
    std::copy(points.begin(), points.end(), request_->points);
    // Keeps the status of an earlier answer from passing for this one's.
    request_->status = -1;
    request_->hold = hold ? 1 : 0;
    // A LetGo that came while nothing was held would otherwise end this hold at once.
    if (hold) ResetEvent(letGo_);
    // Drops the signal of an answer that came after its own wait had timed out. Like the filling
    // of the request, it must precede the post, since the hook may answer immediately.
    ResetEvent(ready_);
    static const UINT message = RegisterWindowMessageW(kReadWordsMessage);
    if (!PostMessageW(canvas, message, GetCurrentProcessId(), 0)) return "error PostMessageW failed";
    if (WaitForSingleObject(ready_, kWordsTimeoutMs) != WAIT_OBJECT_0) {
        return "error no answer from the canvas's thread";
    }
    switch (request_->status) {
        case kWordsRead: return "";
        case kWordsNoBitmap: return "error the canvas has no bitmap";
        case kWordsLockFailed: return "error the canvas bitmap would not lock";
        case kWordsOutside: return "error a point lies outside the canvas bitmap";
        default: return "error malformed answer";
    }
}
