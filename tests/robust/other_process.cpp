/*
 * Drives a program in another process with posted messages and reads the result back through a
 * hook. ExpectPresetAndStroke is the main path: it posts a preset, reads the stroke's pixels,
 * posts the stroke and reads the same pixels again. Posting returns at once, so WaitUntilHandled
 * stands between those steps and tells when the program has caught up. Each such wait takes a
 * fresh marker.
 */
#include "tests/robust/other_process.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/oracle/facts.h"
#include "tests/oracle/line_model.h"
#include "tests/support/canvas_words_reader.h"

std::wstring cursorsFolder;
std::wstring probeHookPath;

namespace {

const UINT kAnswerMs = 10000;

}  // namespace

std::wstring ThisExecutable() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

bool OtherProcess::CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words,
                               std::string* error) const {
    // Made on the first call and shared by every OtherProcess, so probeHookPath must be set before
    // then; a later change to it has no effect here.
    static CanvasWordsReader reader(probeHookPath);
    // Cleared first, so a failed read leaves the vector empty and not with the words of an earlier
    // one.
    words->clear();
    *error = reader.Read(Windows().canvas, points);
    if (!error->empty()) return false;
    words->assign(reader.Answer().words, reader.Answer().words + points.size());
    return true;
}

// Uses the edit's text limit as a mailbox. The marker is posted, so it takes its turn behind the
// messages already queued, while the query is sent and may overtake them. An early answer
// therefore still shows the old limit, which is why the query is repeated until the marker
// appears, and why a repeated marker would end the wait too soon.
Waited WaitUntilHandled(const OtherProcess& program, UINT marker) {
    const HWND edit = program.Windows().edit;
    PostMessageW(edit, EM_SETLIMITTEXT, marker, 0);
    bool hung = false;
    Waited handled = WaitUntil("the program to handle what was posted to it (marker " + std::to_string(marker) + ")",
                               kAnswerMs * 3, [&] {
                                   DWORD_PTR limit = 0;
                                   hung = !SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG,
                                                               kAnswerMs, &limit);
                                   // A query without an answer ends the wait as well; otherwise
                                   // each further try could block for another 10 s.
                                   return hung || limit == marker;
                               });
    // The wait ended because its condition came true, but through hung, so the result has to be
    // turned into a failure.
    if (hung) {
        handled.held = false;
        handled.failure = "the program did not answer within " + std::to_string(kAnswerMs / 1000) +
                          " s while handling what was posted to it (marker " + std::to_string(marker) + ")";
    }
    return handled;
}

void ExpectPresetAndStroke(const OtherProcess& program, StrokeShows expected, expect::Caller caller) {
    // Static, so the count runs on from one call to the next and no wait meets the marker of the
    // wait before it. The first one used is 5001.
    static UINT marker = 5000;
    const DialogWindows& windows = program.Windows();
    const oracle::Preset& quarter = *oracle::FindPreset(oracle::k25pct);
    PostMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(quarter.id, BN_CLICKED), 0);
    Waited handled = WaitUntilHandled(program, ++marker);
    if (!handled) return expect::Fail(caller, {"the program after the \"25%\" preset"}, "it handled the preset", handled.failure);
    const ColourWord colour = program.ColourSlot();
    // The top byte of the word is the alpha: 0x3F in that byte gives 63.
    expect::Judge(caller, quarter.alpha, colour >> 24,
                  {"the colour slot's alpha after the \"25%\" preset, slot " + expect::Shown(expect::Word(colour))});

    // The stroke's pixels as the closed form of the line gives them, on the
    // bitmap's size (the client size of the canvas).
    RECT client{};
    GetClientRect(windows.canvas, &client);
    const POINT press{12, 14}, turn{80, 40}, past{0xFFFF, 0xFFFF};
    std::vector<POINT> points;
    for (const auto& segment : {std::make_pair(press, turn), std::make_pair(turn, past)}) {
        for (const line_model::Point& p : line_model::LinePixels(client.right, client.bottom, segment.first.x,
                                                                 segment.first.y, segment.second.x, segment.second.y)) {
            points.push_back(POINT{p.x, p.y});
        }
    }
    std::vector<ColourWord> before;
    std::string error;
    const bool readable = program.CanvasWords(points, &before, &error);
    if (expected == StrokeShows::NoBitmap) {
        expect::Judge(caller, std::string("no bitmap"), readable ? std::string("a bitmap") : std::string("no bitmap"),
                      {"the canvas of the program"});
        // Only this reason counts as a missing bitmap. A reader that failed for another cause must
        // not pass for the expected state.
        if (!readable && error.find("no bitmap") == std::string::npos) {
            expect::Fail(caller, {"the answer of the canvas words' reader"}, "that the canvas has no bitmap", error);
        }
    } else if (!readable) {
        return expect::Fail(caller, {"the canvas bitmap before the stroke"}, "its words", "none: " + error);
    }

    // The pointer is put where the stroke starts, and the program given the
    // time to take in that move: a move X reports late (the pointer left on a
    // swatch by a pick, say) would otherwise reach the canvas while it holds
    // the capture and draw a line to wherever the pointer was.
    if (!PutCursorAt(windows.canvas, press)) {
        return expect::Fail(caller, {"the pointer before the stroke"}, "on the canvas", "elsewhere");
    }
    handled = WaitUntilHandled(program, ++marker);
    if (!handled) return expect::Fail(caller, {"the program after the pointer's move"}, "it handled the move", handled.failure);
    PostMessageW(windows.canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    PostMessageW(windows.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(turn.x, turn.y));
    PostMessageW(windows.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(past.x, past.y));
    PostMessageW(windows.canvas, WM_LBUTTONUP, 0, MAKELPARAM(past.x, past.y));
    InvalidateRect(windows.canvas, nullptr, TRUE);
    handled = WaitUntilHandled(program, ++marker);
    if (!handled) return expect::Fail(caller, {"the program after the stroke"}, "it handled the stroke", handled.failure);
    if (!program.Responds()) expect::Fail(caller, {"the dialog after the stroke"}, "an answer", "none");
    // Without a bitmap there are no pixels to compare: that the program took the stroke and still
    // answers is the whole check.
    if (expected == StrokeShows::NoBitmap) return;

    std::vector<ColourWord> after;
    if (!program.CanvasWords(points, &after, &error)) {
        return expect::Fail(caller, {"the canvas bitmap after the stroke"}, "its words", "none: " + error);
    }
    std::size_t changed = 0;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (after[i] != before[i]) ++changed;
        const ColourWord want = expected == StrokeShows::Drawn ? colour : before[i];
        // The count goes up for every wrong pixel, but only the first five are reported one by
        // one. With 7 wrong there are five reports and then the summary below.
        if (after[i] != want && wrong++ < 5) {
            expect::Fail(caller, {expected == StrokeShows::Drawn ? "a pixel of the stroke" : "a pixel the stroke may not change",
                                  expect::At(points[i].x, points[i].y)},
                         expect::Shown(expect::Word(want)), expect::Shown(expect::Word(after[i])));
        }
    }
    if (wrong > 5) {
        expect::Fail(caller, {"the pixels of the stroke"}, "all " + std::to_string(points.size()) + " right",
                     std::to_string(wrong) + " wrong, the first 5 above");
    }
    // If the canvas already held the colour at every point, the comparison above would pass even
    // though nothing was drawn.
    if (expected == StrokeShows::Drawn && changed == 0) {
        expect::Fail(caller, {"the pixels of the stroke"}, "some of " + std::to_string(points.size()) + " changed",
                     "none changed");
    }
}
