// The asking side of lintrove_probe_hook.dll, shared by lintrove_probe and the
// robustness tests: it installs the hook on the GUI thread of the canvas it
// is asked about (again whenever that thread is a new one), puts the points in
// this process's section of probe_words.h, posts the request to the canvas and
// waits for the hook's answer. Reading only: the hook takes a read lock.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/probe_words.h"

class CanvasWordsReader {
public:
    // hookPath: where lintrove_probe_hook.dll is.
    explicit CanvasWordsReader(const std::wstring& hookPath) : hookPath_(hookPath) {}
    ~CanvasWordsReader();
    CanvasWordsReader(const CanvasWordsReader&) = delete;
    CanvasWordsReader& operator=(const CanvasWordsReader&) = delete;

    // Reads the canvas bitmap's words at the points (at most kMaxWords) into
    // Answer(): "" when they were read, else what went wrong, as the probe
    // answers it ("none" for no canvas, "error ..." otherwise). With hold, the
    // hook then keeps the canvas's GUI thread waiting until LetGo (at most kHoldMs).
    std::string Read(HWND canvas, const std::vector<POINT>& points, bool hold = false);
    const ProbeWords& Answer() const { return *request_; }
    // Lets a thread held by Read go on; false when there is no let-go event.
    bool LetGo() { return letGo_ != nullptr && SetEvent(letGo_); }

private:
    std::wstring hookPath_;
    HMODULE module_ = nullptr;
    HHOOK hook_ = nullptr;
    DWORD hookedThread_ = 0;
    HANDLE section_ = nullptr;
    ProbeWords* request_ = nullptr;
    HANDLE ready_ = nullptr;
    HANDLE letGo_ = nullptr;
};
