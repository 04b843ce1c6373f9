// QueryFileVersion on fixture files of known versions and on files without
// one, and the "Check GDI+" message box, found and closed from a helper thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <functional>
#include <thread>

#include "tests/oracle/facts.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/test_arguments.h"
#include "tests/support/wait.h"
#include "tests/win32/support/message_log.h"
#include "version/version_report.h"

namespace {

std::wstring Fixture(const wchar_t* name) { return ThisExecutableFolder() + name; }

// The version text of a file as the version API gives it, worked out here.
std::wstring ReferenceVersionText(const wchar_t* file) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &unused);
    if (size == 0) return L"";
    std::vector<BYTE> block(size);
    GetFileVersionInfoW(file, 0, size, block.data());
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length)) return L"";
    wchar_t text[64];
    swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
             HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return text;
}

class QueryFileVersionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A plain text file: no version resource at all.
        textFile = ThisExecutableFolder() + L"not_a_module.txt";
        HANDLE file = CreateFileW(textFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "no version here\r\n", 17, &written, nullptr);
        CloseHandle(file);
    }
    static std::wstring textFile;
};
std::wstring QueryFileVersionTest::textFile;

TEST_F(QueryFileVersionTest, FixedFileVersionOfFixtures) {
    const struct {
        const wchar_t* file;
        const wchar_t* text;
        ULONGLONG result;
    } cases[] = {
        {L"version_1_2_3_4.dll", L"1.2.3.4", 0x0003000400010002ull},
        {L"version_all_65535.dll", L"65535.65535.65535.65535", 0xFFFFFFFFFFFFFFFFull},
        // The same result as a failure; only the text tells them apart.
        {L"version_65535_65535_0_0.dll", L"65535.65535.0.0", 0x00000000FFFFFFFFull},
        {L"version_0_0_0_0.dll", L"0.0.0.0", 0ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.file));
        const std::wstring path = Fixture(c.file);
        ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "fixture missing";
        wchar_t text[32];
        wmemset(text, L'#', 32);
        EXPECT_EQ(QueryFileVersion(path.c_str(), text), c.result);
        EXPECT_EQ(Narrow(text), Narrow(c.text));
        EXPECT_EQ(QueryFileVersion(path.c_str(), nullptr), c.result) << "without a text buffer";
    }
}

TEST_F(QueryFileVersionTest, FilesWithoutReadableVersionFail) {
    ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH";
    const std::wstring files[] = {
        textFile,
        ProgramPath(),  // the program carries no version block
        Fixture(L"version_without_root_block.dll"),
        ThisExecutableFolder() + L"no_such_file.dll",
        L"Z:\\no\\such\\directory\\file.dll",
    };
    for (const std::wstring& file : files) {
        SCOPED_TRACE(Narrow(file));
        wchar_t text[32];
        wmemset(text, L'#', 32);
        SetLastError(0);
        EXPECT_EQ(QueryFileVersion(file.c_str(), text), 0x00000000FFFFFFFFull);
        EXPECT_EQ(GetLastError(), 13u);
        EXPECT_EQ(Narrow(text), "0.0.0.0");
        EXPECT_EQ(text[8], L'#') << "written past the terminator";

        SetLastError(0);
        EXPECT_EQ(QueryFileVersion(file.c_str(), nullptr), 0x00000000FFFFFFFFull);
        EXPECT_EQ(GetLastError(), 13u);
    }
}

TEST_F(QueryFileVersionTest, GdiplusVersionIsWhatTheVersionApiReports) {
    const std::wstring expected = ReferenceVersionText(L"Gdiplus.dll");
    ASSERT_FALSE(expected.empty()) << "the version API finds no Gdiplus.dll";
    wchar_t text[32] = {};
    const ULONGLONG result = QueryFileVersion(L"Gdiplus.dll", text);
    EXPECT_EQ(Narrow(text), Narrow(expected));
    EXPECT_NE(result, 0x00000000FFFFFFFFull);
    unsigned a, b, c, d;
    EXPECT_EQ(swscanf(text, L"%u.%u.%u.%u", &a, &b, &c, &d), 4);
    EXPECT_EQ(result, (static_cast<ULONGLONG>((c << 16) | d) << 32) | ((a << 16) | b));
}

// Committed private memory of the process: GlobalAlloc blocks that are never
// freed show up here.
SIZE_T CommittedPrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (const BYTE* address = nullptr;
         VirtualQuery(address, &info, sizeof info) == sizeof info;
         address = static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        if (static_cast<const BYTE*>(info.BaseAddress) + info.RegionSize < address) break;
    }
    return total;
}

TEST_F(QueryFileVersionTest, VersionBlockIsReleasedOnSuccessAndOnFailure) {
    const std::wstring files[] = {Fixture(L"version_1_2_3_4.dll"), Fixture(L"version_without_root_block.dll"),
                                  L"Gdiplus.dll"};
    for (const std::wstring& file : files) {
        SCOPED_TRACE(Narrow(file));
        DWORD unused = 0;
        const DWORD blockSize = GetFileVersionInfoSizeW(file.c_str(), &unused);
        ASSERT_GT(blockSize, 0u);
        wchar_t text[32];
        for (int i = 0; i < 50; ++i) QueryFileVersion(file.c_str(), text);
        const SIZE_T before = CommittedPrivateBytes();
        // Enough queries that keeping their blocks would grow the process by a
        // megabyte or more; the heap commits in steps of 64 KB.
        const int runs = std::max(300, static_cast<int>((1024 * 1024 + blockSize - 1) / blockSize));
        for (int i = 0; i < runs; ++i) QueryFileVersion(file.c_str(), text);
        const SIZE_T after = CommittedPrivateBytes();
        EXPECT_LT(after > before ? after - before : 0, 256u * 1024)
            << "grew from " << before << " to " << after << " bytes; blocks of " << blockSize;
    }
}

// The message boxes captioned "GDIPlus version" of this process.
std::vector<HWND> VersionBoxes() { return DialogsCaptioned(L"GDIPlus version", GetCurrentProcessId()); }

const DWORD kBoxTimeoutMs = 5000;

// Waits, on a helper thread, until exactly count boxes are open.
Waited WaitForBoxes(size_t count) {
    return WaitUntil(std::to_string(count) + " box(es) captioned \"GDIPlus version\"", kBoxTimeoutMs,
                     [count] { return VersionBoxes().size() == count; });
}

// When the boxes a helper waits for do not come, it closes whatever dialog
// boxes the GUI thread has open instead (keep aside), so that the call waiting
// in one's loop returns and the test fails at once; says what it saw.
std::string GiveUpWaiting(const Waited& waited, DWORD guiThread, HWND keep) {
    std::string text = waited.failure + "; saw " + std::to_string(VersionBoxes().size());
    const std::vector<std::wstring> closed = CloseDialogBoxesOfThread(guiThread, keep);
    if (closed.empty()) return text + "; no other box was open";
    text += "; closed instead:";
    for (const std::wstring& caption : closed) text += " \"" + Narrow(caption) + "\"";
    return text;
}

// What the helper thread saw of one box.
struct SeenBox {
    std::wstring text;
    HWND owner = nullptr;
    bool hasOk = false;
    bool hasCancel = false;
};

SeenBox Inspect(HWND box) {
    SeenBox seen;
    wchar_t text[128] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    seen.text = text;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.hasOk = GetDlgItem(box, IDOK) != nullptr;
    seen.hasCancel = GetDlgItem(box, IDCANCEL) != nullptr;
    return seen;
}

TEST(ShowGdiplusVersionTest, ShowsTheVersionInABoxWithoutOwner) {
    ASSERT_TRUE(StartLibrariesOnce()) << "GDI+ did not start";
    const std::wstring expected = ReferenceVersionText(L"Gdiplus.dll");
    SeenBox seen;
    std::atomic<bool> found{false};
    std::string failure;
    const DWORD guiThread = GetCurrentThreadId();
    std::thread helper([&] {
        const Waited opened = WaitForBoxes(1);
        if (!opened) {
            failure = GiveUpWaiting(opened, guiThread, nullptr);
            return;
        }
        HWND box = VersionBoxes().front();
        seen = Inspect(box);
        found = true;
        PressOk(box);
    });
    ShowGdiplusVersion();
    helper.join();
    ASSERT_TRUE(found) << failure;
    EXPECT_EQ(Narrow(seen.text), Narrow(expected));
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_TRUE(seen.hasOk) << "the box has no OK button";
    EXPECT_FALSE(seen.hasCancel) << "the box has a Cancel button";
    EXPECT_EQ(Narrow(VersionText), Narrow(expected));
    EXPECT_TRUE(VersionBoxes().empty());
}

class CheckGdiplusTest : public MainDialogTest {};

// What the helper of a second "Check GDI+" saw.
struct SecondCheck {
    bool dialogEnabled = false;  // with the first box open
    bool bothSeen = false;       // the second box came while the first was open
    std::string failure;         // why not, when it did not
    std::string closing;         // what went wrong closing them, when something did
};

// Clicks "Check GDI+" and, once its box is open, clicks it again from a helper
// thread (posted: the first box's own loop serves it), which opens a second
// box. With both open the helper calls whileBothOpen(first, second), then OK
// closes the second box, and then the first. When a box does not come or does
// not go, the helper closes whatever boxes the dialog's thread has open, so
// that the click returns and the test fails at once.
SecondCheck CheckGdiplusTwice(HWND dialog, const std::function<void(HWND, HWND)>& whileBothOpen = nullptr) {
    SecondCheck check;
    const DWORD guiThread = GetCurrentThreadId();
    std::thread helper([&] {
        const Waited opened = WaitForBoxes(1);
        if (!opened) {
            check.failure = GiveUpWaiting(opened, guiThread, dialog);
            return;
        }
        HWND firstBox = VersionBoxes().front();
        check.dialogEnabled = IsWindowEnabled(dialog) != FALSE;
        ClickButton(dialog, oracle::kCheckgdip, Delivery::Posted);
        const Waited both = WaitForBoxes(2);
        if (!both) {
            check.failure = GiveUpWaiting(both, guiThread, dialog);
            return;
        }
        HWND secondBox = nullptr;
        for (HWND box : VersionBoxes()) {
            if (box != firstBox) secondBox = box;
        }
        check.bothSeen = true;
        if (whileBothOpen) whileBothOpen(firstBox, secondBox);
        PressOk(secondBox);
        const Waited secondClosed = WaitForBoxes(1);
        if (!secondClosed) {
            // OK on the second box did not close it: whatever is open goes, so that the click returns.
            check.closing = "after OK on the second box: " + GiveUpWaiting(secondClosed, guiThread, dialog);
            return;
        }
        PressOk(firstBox);
    });
    ClickButton(dialog, oracle::kCheckgdip);
    helper.join();
    return check;
}

// While a box is open its own loop serves the dialog: a second "Check GDI+"
// opens a second box, and both show their text.
TEST_F(CheckGdiplusTest, SecondCheckWhileABoxIsOpenOpensASecondBox) {
    const std::wstring expected = ReferenceVersionText(L"Gdiplus.dll");
    SeenBox first, second;
    const SecondCheck check = CheckGdiplusTwice(dialog, [&](HWND firstBox, HWND secondBox) {
        first = Inspect(firstBox);
        second = Inspect(secondBox);
    });
    ASSERT_TRUE(check.bothSeen) << check.failure;
    EXPECT_EQ(check.closing, "") << "the second box did not close on its OK";
    EXPECT_TRUE(check.dialogEnabled) << "the dialog was disabled while the box was open";
    EXPECT_EQ(Narrow(first.text), Narrow(expected));
    EXPECT_EQ(Narrow(second.text), Narrow(expected));
    EXPECT_EQ(first.owner, nullptr);
    EXPECT_EQ(second.owner, nullptr);
    EXPECT_TRUE(VersionBoxes().empty());
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// What a box shows, read on the dialog's thread once it has been set up.
std::string Shown(HWND box) {
    const SeenBox seen = Inspect(box);
    return "\"" + Narrow(CaptionOf(box)) + "\" \"" + Narrow(seen.text) + "\"" + (seen.owner ? " owned" : "") +
           (seen.hasOk ? " OK" : "") + (seen.hasCancel ? " Cancel" : "");
}

// The same two clicks as the dialog's thread sees them: each box opens and
// closes inside the command that asked for it, the second inside the first
// box's loop; neither has an owner, so the dialog is never disabled (no
// WM_ENABLE); and the clicks send the alpha group nothing.
TEST_F(CheckGdiplusTest, EachBoxOpensInsideItsCommandAndTheDialogIsNeverDisabled) {
    const std::string version = Narrow(ReferenceVersionText(L"Gdiplus.dll"));
    PumpMessages();
    MessageLog log;
    log.watch(dialog, "dialog", {WM_COMMAND, WM_ENABLE});
    log.watch(trackbar, "slider", {TBM_GETPOS, TBM_SETPOS});
    log.watch(item(oracle::kAlphaedit), "field", {WM_SETTEXT, WM_GETTEXT});
    log.watchNewDialogs("box", {WM_INITDIALOG, WM_DESTROY});
    log.stateAfter([](HWND window, UINT message) { return message == WM_INITDIALOG ? Shown(window) : std::string(); });
    // The field's focus notifications as the boxes take the focus and give it back.
    log.ignore([](const RecordedMessage& m) {
        return m.window == "dialog" && m.message == WM_COMMAND && LOWORD(m.wParam) == oracle::kAlphaedit;
    });
    const SecondCheck check = CheckGdiplusTwice(dialog);
    PumpMessages();
    ASSERT_TRUE(check.failure.empty()) << check.failure;
    ASSERT_TRUE(check.closing.empty()) << check.closing;
    const std::string shown = "\"GDIPlus version\" \"" + version + "\" OK";
    const std::vector<Expect> expected = {
        Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kCheckgdip, BN_CLICKED)).depth(0),
        Expect("box 1", WM_INITDIALOG).depth(1).after(shown),
        Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kCheckgdip, BN_CLICKED)).depth(1),
        Expect("box 2", WM_INITDIALOG).depth(2).after(shown),
        Expect("box 2", WM_DESTROY).depth(2),
        Expect("box 1", WM_DESTROY).depth(1),
    };
    EXPECT_TRUE(log.is(expected));
}

}  // namespace
