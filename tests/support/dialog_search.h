// The one search for dialog boxes by caption, shared by the in-process tests,
// the robustness tests and the end-to-end probe: top-level windows of the
// dialog class "#32770", message boxes included, whose caption is exactly the
// one asked for, in the order EnumWindows gives them. Only <windows.h>, so that
// the probe can use it without the program's code.
#pragma once

#include <windows.h>

#include <vector>

namespace dialog_search {

struct Search {
    const wchar_t* caption;
    DWORD processId;
    bool visibleOnly;
    std::vector<HWND> found;
};

inline BOOL CALLBACK Collect(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search->processId != 0 && owner != search->processId) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
    wchar_t className[16] = {};
    wchar_t caption[128] = {};
    GetClassNameW(window, className, 16);
    GetWindowTextW(window, caption, 128);
    if (lstrcmpW(className, L"#32770") == 0 && lstrcmpW(caption, search->caption) == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace dialog_search

// The dialog boxes captioned so, of one process (processId 0: of any), the
// visible ones only unless visibleOnly is false.
inline std::vector<HWND> DialogsCaptioned(const wchar_t* caption, DWORD processId = 0, bool visibleOnly = true) {
    dialog_search::Search search{caption, processId, visibleOnly, {}};
    EnumWindows(dialog_search::Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
