// Programs run in processes of their own: the shipped GdipLintrove.exe, or
// this test executable in one of its child roles, found by its dialog, driven
// by posted messages and closed, with its exit code.
#pragma once

#include <string>
#include <vector>

#include "tests/robust/dialog_harness.h"

// Where the build put the program, its cursors and the end-to-end probe's hook
// DLL, which reads the canvas bitmap in the program's own thread (from the
// command line).
extern std::wstring programPath;
extern std::wstring cursorsFolder;
extern std::wstring probeHookPath;

std::wstring ThisExecutable();

// Exit codes of a run that did not end by itself.
const DWORD kDidNotStart = 0xDEAD0001;
const DWORD kDidNotExit = 0xDEAD0002;

class OtherProcess {
public:
    OtherProcess() = default;
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    ~OtherProcess();

    // Starts the command line in the folder and waits for its main dialog.
    // False, with the reason in error, when there is no dialog in time.
    bool Start(const std::wstring& commandLine, const std::wstring& folder, std::string* error) {
        return Launch(commandLine, folder, error) && WaitForDialog(error);
    }
    // The two halves of Start, for starting several programs side by side.
    bool Launch(const std::wstring& commandLine, const std::wstring& folder, std::string* error);
    bool WaitForDialog(std::string* error);
    const DialogWindows& Windows() const { return windows_; }

    // True when the dialog's thread answers a message in time.
    bool Responds() const;
    // The colour slot, read across the process boundary.
    ColourWord ColourSlot() const;
    // The words of the canvas bitmap at the points, read by the probe's hook in
    // the program's GUI thread. False, with the reason in error, when they
    // could not be read ("... the canvas has no bitmap" among them).
    bool CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words, std::string* error) const;

    // Posts WM_CLOSE and waits for the end: the exit code, or kDidNotExit
    // (after which the process is ended).
    DWORD CloseAndWait() {
        RequestClose();
        return WaitForExit();
    }
    void RequestClose();
    DWORD WaitForExit();

private:
    PROCESS_INFORMATION process_{};
    DialogWindows windows_;
};

// What a stroke is to leave in the canvas bitmap of another process.
enum class StrokeShows {
    Drawn,     // every pixel of the stroke holds the colour slot, and some changed
    Nothing,   // the bitmap is there and no pixel of the stroke changed
    NoBitmap,  // the canvas has no bitmap to read
};

// Posts the "25%" preset (alpha 63 in the colour slot), then a press, a move,
// a move to a point past the canvas's far corner and a release, waits until
// all of it has been handled, and reads every pixel of the two segments back
// from the canvas bitmap. Reports through gtest.
void ExpectPresetAndStroke(const OtherProcess& program, StrokeShows expected);

// Waits until every message posted so far to the program has been handled: a
// marker posted last (the alpha field's text limit) must come back. Each call
// needs a marker different from the last one.
bool WaitUntilHandled(const OtherProcess& program, UINT marker);
