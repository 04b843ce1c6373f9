// A program run in a process of its own (the shipped GdipLintrove.exe, or a
// test executable in one of its child roles): started in a folder, found by
// its main dialog, driven from outside (dialog_driver.h, its messages posted)
// and closed, with its exit code; its canvas bitmap's words read in its own
// thread by the end-to-end probe's hook DLL (--probe-hook=). The one launcher
// of the Win32 and the robustness tests.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/wait.h"

class ProgramProcess {
public:
    // Exit codes of a run that did not end by itself.
    static const DWORD kDidNotStart = 0xDEAD0001;
    static const DWORD kDidNotExit = 0xDEAD0002;

    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    // A program still running is ended here.
    ~ProgramProcess();

    // Starts the command line in the folder and waits for its main dialog.
    // False, with the reason in error, when there is no dialog in time.
    bool Start(const std::wstring& commandLine, const std::wstring& folder, std::string* error) {
        return Launch(commandLine, folder, error) && WaitForDialog(error);
    }
    // The two halves of Start, for starting several programs side by side.
    bool Launch(const std::wstring& commandLine, const std::wstring& folder, std::string* error);
    bool WaitForDialog(std::string* error);

    const DialogWindows& Windows() const { return windows_; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    bool StillRunning() const;

    // True when the dialog's thread answers a message in time.
    bool Responds() const;

    // Waits until every message posted so far to the program has been
    // handled: a marker posted last (the alpha field's text limit, a new one
    // each time) must come back.
    Waited WaitUntilHandled();

    // The words of the canvas bitmap at the points, read by the probe's hook
    // in the program's GUI thread. False, with the reason in error, when they
    // could not be read ("... the canvas has no bitmap" among them).
    bool CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words, std::string* error) const;

    // Posts WM_CLOSE and waits for the end: the exit code, or kDidNotExit
    // (after which the process is ended), or kDidNotStart.
    DWORD CloseAndWait() {
        RequestClose();
        return WaitForExit();
    }
    void RequestClose();
    DWORD WaitForExit();

private:
    PROCESS_INFORMATION process_{};
    DialogWindows windows_;
    UINT marker_ = 1000;
};
