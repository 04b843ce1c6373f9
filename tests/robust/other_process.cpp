#include "tests/robust/other_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/canvas_words_reader.h"
#include "tests/oracle/line_model.h"

std::wstring programPath;
std::wstring cursorsFolder;
std::wstring probeHookPath;

namespace {

const DWORD kDialogWaitMs = 30000;
const DWORD kExitWaitMs = 20000;
const UINT kAnswerMs = 10000;

}  // namespace

std::wstring ThisExecutable() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

OtherProcess::~OtherProcess() {
    if (process_.hProcess != nullptr) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

bool OtherProcess::Launch(const std::wstring& commandLine, const std::wstring& folder, std::string* error) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process_)) {
        *error = "CreateProcessW failed, error " + std::to_string(GetLastError());
        process_ = PROCESS_INFORMATION{};
        return false;
    }
    return true;
}

bool OtherProcess::WaitForDialog(std::string* error) {
    if (process_.hProcess == nullptr) {
        *error = "not started";
        return false;
    }
    const DWORD deadline = GetTickCount() + kDialogWaitMs;
    // The dialog window has its caption before its controls exist and before
    // WM_INITDIALOG; the dialog manager shows it only after both, so it counts
    // once it is visible and holds its last control.
    HWND dialog = nullptr;
    for (;;) {
        const std::vector<HWND> found = DialogsCaptioned(L"GDIPlus Lintrove", process_.dwProcessId);
        dialog = found.empty() ? nullptr : found.front();
        if (dialog != nullptr && GetDlgItem(dialog, IDC_CHECKGDIP) != nullptr) break;
        if (WaitForSingleObject(process_.hProcess, 50) != WAIT_TIMEOUT) {
            DWORD code = 0;
            GetExitCodeProcess(process_.hProcess, &code);
            *error = "the program ended before its dialog showed, exit code " + std::to_string(code);
            return false;
        }
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
            *error = "no dialog within the wait";
            return false;
        }
    }
    windows_ = MainDialogWindows(dialog);
    if (!Responds()) {
        *error = "the dialog does not answer";
        return false;
    }
    return true;
}

bool OtherProcess::Responds() const {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(windows_.dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer) != 0;
}

ColourWord OtherProcess::ColourSlot() const {
    return static_cast<ColourWord>(GetWindowLongW(windows_.canvas, 0));
}

bool OtherProcess::CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words,
                               std::string* error) const {
    static CanvasWordsReader reader(probeHookPath);
    words->clear();
    *error = reader.Read(windows_.canvas, points);
    if (!error->empty()) return false;
    words->assign(reader.Answer().words, reader.Answer().words + points.size());
    return true;
}

void OtherProcess::RequestClose() {
    if (windows_.dialog != nullptr) PostMessageW(windows_.dialog, WM_CLOSE, 0, 0);
}

DWORD OtherProcess::WaitForExit() {
    if (process_.hProcess == nullptr) return kDidNotStart;
    if (WaitForSingleObject(process_.hProcess, kExitWaitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_.hProcess, kDidNotExit);
        WaitForSingleObject(process_.hProcess, kExitWaitMs);
        return kDidNotExit;
    }
    DWORD code = kDidNotExit;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

bool WaitUntilHandled(const OtherProcess& program, UINT marker) {
    const HWND edit = program.Windows().edit;
    PostMessageW(edit, EM_SETLIMITTEXT, marker, 0);
    const DWORD deadline = GetTickCount() + kAnswerMs * 3;
    for (;;) {
        DWORD_PTR limit = 0;
        if (!SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &limit)) return false;
        if (limit == marker) return true;
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) return false;
        Sleep(1);
    }
}

namespace {

std::string Hex(ColourWord word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(word));
    return text;
}

}  // namespace

void ExpectPresetAndStroke(const OtherProcess& program, StrokeShows expected) {
    static UINT marker = 5000;
    const DialogWindows& windows = program.Windows();
    PostMessageW(windows.dialog, WM_COMMAND, MAKEWPARAM(IDC_25PCT, BN_CLICKED), 0);
    ASSERT_TRUE(WaitUntilHandled(program, ++marker)) << "the program stopped answering";
    const ColourWord colour = program.ColourSlot();
    EXPECT_EQ(colour >> 24, 63u) << "the \"25%\" preset leaves alpha 63 in the slot, " << Hex(colour);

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
        EXPECT_FALSE(readable) << "the canvas has a bitmap to read";
        EXPECT_NE(error.find("no bitmap"), std::string::npos)
            << "expected the answer that the canvas has no bitmap, got: " << error;
    } else {
        ASSERT_TRUE(readable) << "the canvas bitmap could not be read: " << error;
    }

    PostMessageW(windows.canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    PostMessageW(windows.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(turn.x, turn.y));
    PostMessageW(windows.canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(past.x, past.y));
    PostMessageW(windows.canvas, WM_LBUTTONUP, 0, MAKELPARAM(past.x, past.y));
    InvalidateRect(windows.canvas, nullptr, TRUE);
    ASSERT_TRUE(WaitUntilHandled(program, ++marker)) << "the program stopped answering after the stroke";
    EXPECT_TRUE(program.Responds()) << "the dialog does not answer after the stroke";
    if (expected == StrokeShows::NoBitmap) return;

    std::vector<ColourWord> after;
    ASSERT_TRUE(program.CanvasWords(points, &after, &error)) << "the canvas bitmap could not be read: " << error;
    std::size_t changed = 0;
    std::size_t wrong = 0;
    std::string firstWrong;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (after[i] != before[i]) ++changed;
        const bool right = expected == StrokeShows::Drawn ? after[i] == colour : after[i] == before[i];
        if (!right && wrong++ == 0) {
            firstWrong = "(" + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ") holds " +
                         Hex(after[i]) + ", was " + Hex(before[i]);
        }
    }
    if (expected == StrokeShows::Drawn) {
        EXPECT_EQ(wrong, 0u) << "pixels of the stroke that do not hold the colour slot " << Hex(colour) << " of "
                             << points.size() << "; the first: " << firstWrong;
        EXPECT_GT(changed, 0u) << "the stroke changed none of its " << points.size() << " pixels";
    } else {
        EXPECT_EQ(changed, 0u) << "pixels of the stroke that changed, of " << points.size() << "; the first: "
                               << firstWrong;
    }
}
