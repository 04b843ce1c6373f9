// Programs run in processes of their own (tests/support/program_process.h):
// the shipped GdipLintrove.exe, or this test executable in one of its child
// roles, and what the robustness tests read and do to them from outside.
#pragma once

#include <string>
#include <vector>

#include "tests/robust/dialog_harness.h"
#include "tests/support/expect.h"
#include "tests/support/program_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait.h"

// Where the build put the program's cursors and the end-to-end probe's hook
// DLL, which reads the canvas bitmap in the program's own thread: --cursors=
// and --probe-hook= (the program itself is ProgramPath(), --program=).
extern std::wstring cursorsFolder;
extern std::wstring probeHookPath;

std::wstring ThisExecutable();

// Exit codes of a run that did not end by itself.
const DWORD kDidNotStart = ProgramProcess::kDidNotStart;
const DWORD kDidNotExit = ProgramProcess::kDidNotExit;

// The shared launcher, with the canvas bitmap's words read from outside.
class OtherProcess : public ProgramProcess {
public:
    // The words of the canvas bitmap at the points, read by the probe's hook in
    // the program's GUI thread. False, with the reason in error, when they
    // could not be read ("... the canvas has no bitmap" among them).
    bool CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words, std::string* error) const;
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
// from the canvas bitmap. Reports through gtest, at the caller's line.
void ExpectPresetAndStroke(const OtherProcess& program, StrokeShows expected,
                           expect::Caller caller = expect::Caller());

// Waits until every message posted so far to the program has been handled: a
// marker posted last (the alpha field's text limit) must come back. Each call
// needs a marker different from the last one.
Waited WaitUntilHandled(const OtherProcess& program, UINT marker);
