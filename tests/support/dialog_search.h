// The one search for dialog boxes, shared by the in-process tests, the
// robustness tests and the end-to-end probe: visible top-level windows of the
// dialog class "#32770", message boxes included, by caption (of one process or
// of any) or of one thread, in the order the enumeration gives them. Only
// <windows.h>, so that the probe can use it without the program's code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The caption of a window (its first 127 characters).
inline std::wstring CaptionOf(HWND window) {
    wchar_t caption[128] = {};
    GetWindowTextW(window, caption, 128);
    return caption;
}

namespace dialog_search {

struct Search {
    const wchar_t* caption;  // null: any caption
    DWORD processId;         // 0: any process
    bool visibleOnly;
    HWND keep;               // left out of what is found
    std::vector<HWND> found;
};

inline BOOL CALLBACK Collect(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (window == search->keep) return TRUE;
    if (search->processId != 0 && owner != search->processId) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") != 0) return TRUE;
    if (search->caption == nullptr || CaptionOf(window) == search->caption) search->found.push_back(window);
    return TRUE;
}

}  // namespace dialog_search

// The dialog boxes captioned so, of one process (processId 0: of any), the
// visible ones only unless visibleOnly is false.
inline std::vector<HWND> DialogsCaptioned(const wchar_t* caption, DWORD processId = 0, bool visibleOnly = true) {
    dialog_search::Search search{caption, processId, visibleOnly, nullptr, {}};
    EnumWindows(dialog_search::Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The visible dialog boxes of a thread, whatever their caption, keep aside.
inline std::vector<HWND> DialogBoxesOfThread(DWORD threadId, HWND keep) {
    dialog_search::Search search{nullptr, 0, true, keep, {}};
    EnumThreadWindows(threadId, dialog_search::Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
