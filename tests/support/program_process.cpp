/*
 * Starts a program as a separate process, finds its main dialog from outside, and drives it
 * through window messages until it exits or is terminated. Launch fills process_, WaitForDialog
 * uses that to find the dialog and fills windows_, and the messaging methods work on those
 * handles, so they come after both. A null process handle marks a program that was not started,
 * and waits on the process or its dialog have a time limit.
 */
#include "tests/support/program_process.h"

#include "tests/oracle/facts.h"
#include "tests/support/canvas_words_reader.h"
#include "tests/support/test_arguments.h"

namespace {

const DWORD kDialogWaitMs = 30000;
const DWORD kExitWaitMs = 20000;
const UINT kAnswerMs = 10000;

}  // namespace

ProgramProcess::~ProgramProcess() {
    if (process_.hProcess != nullptr) {
        // A wait of zero milliseconds only polls: WAIT_TIMEOUT means the process is still alive.
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, kDidNotExit);
            // TerminateProcess returns before the process is gone, so its end is waited for here.
            WaitForSingleObject(process_.hProcess, kExitWaitMs);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

bool ProgramProcess::Launch(const std::wstring& commandLine, const std::wstring& folder, std::string* error) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy
    // instead of the caller's const string.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process_)) {
        *error = "cannot start " + Narrow(commandLine) + ", CreateProcessW error " + std::to_string(GetLastError());
        // Keeps the handle null after a failure, which the destructor, StillRunning, WaitForDialog
        // and WaitForExit take as not started.
        process_ = PROCESS_INFORMATION{};
        return false;
    }
    return true;
}

bool ProgramProcess::StillRunning() const {
    return process_.hProcess != nullptr && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool ProgramProcess::WaitForDialog(std::string* error) {
    if (process_.hProcess == nullptr) {
        *error = "not started";
        return false;
    }
    // The dialog window has its caption before its controls exist and before
    // WM_INITDIALOG; the dialog manager shows it only after both, so it counts
    // once it is visible and holds the template's last control.
    const int lastControl = oracle::kControls[oracle::kControlCount - 1].id;
    HWND dialog = nullptr;
    bool ended = false;
    const Waited shown = WaitUntil("the main dialog of process " + std::to_string(process_.dwProcessId), kDialogWaitMs,
                                   [&] {
                                       const std::vector<HWND> found =
                                           DialogsCaptioned(oracle::kDialog.caption, process_.dwProcessId);
                                       dialog = found.empty() ? nullptr : found.front();
                                       if (dialog != nullptr && GetDlgItem(dialog, lastControl) != nullptr) return true;
                                       // Looked at only when no finished dialog was found; a dead
                                       // program ends the wait at once instead of using up the 30
                                       // s.
                                       ended = !StillRunning();
                                       return ended;
                                   });
    // Must come before the test of shown, because the condition also returns true when the program
    // has ended.
    if (ended) {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        *error = "the program ended before its dialog showed, exit code " + std::to_string(code);
        return false;
    }
    if (!shown) {
        *error = shown.failure;
        return false;
    }
    windows_ = MainDialogWindows(dialog);
    if (!Responds()) {
        *error = "the dialog does not answer within " + std::to_string(kAnswerMs / 1000) + " s";
        return false;
    }
    return true;
}

bool ProgramProcess::Responds() const {
    DWORD_PTR answer = 0;
    // WM_NULL asks nothing of the window, so a nonzero return means just that its thread took the
    // message in time.
    return SendMessageTimeoutW(windows_.dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &answer) != 0;
}

Waited ProgramProcess::WaitUntilHandled() {
    const UINT marker = ++marker_;
    const HWND edit = windows_.edit;
    // Posted messages are taken in order, so the new limit is set only after what was posted
    // earlier. The first call posts 1001, and the wait goes on until the edit control reports
    // 1001. The control keeps that limit afterwards.
    PostMessageW(edit, EM_SETLIMITTEXT, marker, 0);
    bool hung = false;
    Waited handled = WaitUntil("the program to handle what was posted to it (marker " + std::to_string(marker) + ")",
                               kAnswerMs * 3, [&] {
                                   DWORD_PTR limit = 0;
                                   // A sent message can overtake posted ones, so an old limit here
                                   // means the queue is not yet worked off and the poll repeats.
                                   hung = !SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG,
                                                               kAnswerMs, &limit);
                                   return hung || limit == marker;
                               });
    if (hung) {
        // A hung program also ends the wait with held set to true, so the result is turned into a
        // failure here.
        handled.held = false;
        handled.failure = "the program did not answer within " + std::to_string(kAnswerMs / 1000) +
                          " s while handling what was posted to it (marker " + std::to_string(marker) + ")";
    }
    return handled;
}

bool ProgramProcess::CanvasWords(const std::vector<POINT>& points, std::vector<ColourWord>* words,
                                 std::string* error) const {
    // One reader for every program: it hooks the GUI thread of the canvas it is asked about.
    static CanvasWordsReader reader(TestPath(L"probe-hook"));
    // Emptied first, so a failed read leaves no words of an earlier call.
    words->clear();
    *error = reader.Read(windows_.canvas, points);
    if (!error->empty()) return false;
    words->assign(reader.Answer().words, reader.Answer().words + points.size());
    return true;
}

void ProgramProcess::RequestClose() {
    if (windows_.dialog != nullptr) PostMessageW(windows_.dialog, WM_CLOSE, 0, 0);
}

DWORD ProgramProcess::WaitForExit() {
    if (process_.hProcess == nullptr) return kDidNotStart;
    if (WaitForSingleObject(process_.hProcess, kExitWaitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_.hProcess, kDidNotExit);
        WaitForSingleObject(process_.hProcess, kExitWaitMs);
        return kDidNotExit;
    }
    // Stays the result if the exit code cannot be read.
    DWORD code = kDidNotExit;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}
