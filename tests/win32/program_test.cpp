// The built GdipLintrove.exe as a child process: it starts with or without a
// Cursors folder, ignores Esc and Enter, and exits 0 on WM_CLOSE. In this
// process, which registers no control class: the cursors and a dialog that
// cannot be created.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main_dialog.h"
#include "app/startup.h"
#include "tests/oracle/facts.h"
#include "tests/support/program_process.h"
#include "tests/support/test_arguments.h"
#include "tests/support/wait.h"

namespace {

// A working directory of the test's own with no Cursors folder in it, in
// %TEMP%; removed again when it goes, after a failed check too.
class DirectoryWithoutCursors {
public:
    DirectoryWithoutCursors() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"lintrove-no-cursors-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
        EXPECT_EQ(GetFileAttributesW((path_ + L"\\Cursors").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    ~DirectoryWithoutCursors() {
        if (!RemoveDirectoryW(path_.c_str())) {
            ADD_FAILURE() << "cannot remove " << Narrow(path_) << ", error " << GetLastError();
        }
    }
    DirectoryWithoutCursors(const DirectoryWithoutCursors&) = delete;
    DirectoryWithoutCursors& operator=(const DirectoryWithoutCursors&) = delete;

    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

class ProgramTest : public ::testing::Test {
protected:
    // The program ends here, before the folder it ran in is removed.
    void TearDown() override { program.reset(); }

    // Starts the program in the directory and waits for its dialog.
    void start(const std::wstring& workingDirectory) {
        ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH";
        program.reset(new ProgramProcess);
        std::string error;
        ASSERT_TRUE(program->Start(L"\"" + ProgramPath() + L"\"", workingDirectory, &error)) << error;
        dialog = program->Windows().dialog;
    }

    bool stillRunning() const { return program->StillRunning(); }

    DWORD closeAndWaitForExit() {
        const DWORD code = program->CloseAndWait();
        if (code == ProgramProcess::kDidNotExit) ADD_FAILURE() << "the program did not end after WM_CLOSE";
        return code;
    }

    std::wstring field() const { return AlphaFieldOf(program->Windows()); }

    DirectoryWithoutCursors noCursors;
    std::unique_ptr<ProgramProcess> program;
    HWND dialog = nullptr;
};

const std::string kStartField = std::to_string(oracle::kStartField);

TEST_F(ProgramTest, RunsWithoutCursorsFolderAndExitsZeroOnClose) {
    ASSERT_NO_FATAL_FAILURE(start(noCursors.path()));
    EXPECT_EQ(Narrow(field()), kStartField);
    EXPECT_EQ(closeAndWaitForExit(), 0u);
}

TEST_F(ProgramTest, RunsWithTheBuildsCursorsAndExitsZeroOnClose) {
    const std::wstring build = ProgramFolder();
    ASSERT_NE(GetFileAttributesW((build + L"\\Cursors\\Pencil.cur").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_NO_FATAL_FAILURE(start(build));
    EXPECT_EQ(closeAndWaitForExit(), 0u);
}

TEST_F(ProgramTest, EscapeAndEnterDoNotEndIt) {
    ASSERT_NO_FATAL_FAILURE(start(noCursors.path()));
    GUITHREADINFO gui;
    ZeroMemory(&gui, sizeof gui);
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    HWND focused = gui.hwndFocus;
    ASSERT_EQ(focused, GetDlgItem(dialog, oracle::kAlphaedit)) << "focus is not in the alpha field";

    // Through the modal loop, as keys arrive: the dialog manager makes IDCANCEL
    // and IDOK of them. A typed character behind them shows they were served.
    const UINT keys[] = {VK_ESCAPE, VK_RETURN, VK_ESCAPE};
    for (UINT key : keys) {
        PostMessageW(focused, WM_KEYDOWN, key, 1);
        PostMessageW(focused, WM_KEYUP, key, 0xC0000001);
    }
    PostMessageW(focused, WM_CHAR, L'7', 1);
    const Waited served = WaitUntil("the typed 7 behind the keys in the alpha field", 10000,
                                    [&] { return Narrow(field()) != kStartField; });
    EXPECT_TRUE(served) << served.failure << ": the keys were not served";
    EXPECT_TRUE(stillRunning());
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the keys ended the dialog";

    // And as commands sent straight to the dialog.
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(stillRunning());
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the commands ended the dialog";

    EXPECT_EQ(closeAndWaitForExit(), 0u);
}

TEST(ClassCursorsTest, WithoutCursorsFolderBothCursorsAreNull) {
    const DirectoryWithoutCursors noCursors;
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    EXPECT_TRUE(SetCurrentDirectoryW(noCursors.path().c_str()));
    hPencilCursor = reinterpret_cast<HCURSOR>(1);
    hColorPickerCursor = reinterpret_cast<HCURSOR>(1);
    LoadClassCursors();
    EXPECT_EQ(hPencilCursor, nullptr);
    EXPECT_EQ(hColorPickerCursor, nullptr);

    // Looked up below the working directory, not beside the program.
    EXPECT_TRUE(SetCurrentDirectoryW(ProgramFolder().c_str()));
    LoadClassCursors();
    EXPECT_NE(hPencilCursor, nullptr);
    EXPECT_NE(hColorPickerCursor, nullptr);
    SetCurrentDirectoryW(previous);
}

// This process registers neither control class, so the template's first
// control cannot be made and the whole dialog fails at once.
TEST(DialogCreationTest, DialogBoxFailsAtOnceWithoutTheControlClasses) {
    hInstance = GetModuleHandleW(nullptr);
    InitCommonControls();
    WNDCLASSEXW info;
    info.cbSize = sizeof info;
    ASSERT_FALSE(GetClassInfoExW(hInstance, L"Picturebox_class", &info)) << "registered: the dialog would run";
    ASSERT_FALSE(GetClassInfoExW(hInstance, L"Palette_class", &info)) << "registered: the dialog would run";
    EXPECT_EQ(DialogBoxParamW(hInstance, MAKEINTRESOURCEW(oracle::kMainDialog), nullptr, MainDlgProc, 0), -1);
}

}  // namespace
