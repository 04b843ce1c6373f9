// The program's start-up and shutdown as RunLintrove runs them, read on the
// way out of this executable: each platform call it makes goes through the
// import table, where a recorder stands in for it and writes down the call
// with the arguments that matter. Nothing is started or stopped for real and
// no dialog is shown, so the rest of this process is left as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "app/startup.h"
#include "tests/support/gdip_census.h"
#include "tests/support/narrow.h"

namespace {

typedef HMODULE(WINAPI* GetModuleHandleFn)(LPCWSTR);
typedef HANDLE(WINAPI* LoadImageFn)(HINSTANCE, LPCWSTR, UINT, int, int, UINT);
typedef ATOM(WINAPI* RegisterClassFn)(const WNDCLASSEXW*);
typedef HRESULT(WINAPI* CoInitializeFn)(LPVOID);
typedef void(WINAPI* InitCommonControlsFn)();
typedef Gdiplus::Status(WINAPI* GdiplusStartupFn)(ULONG_PTR*, const Gdiplus::GdiplusStartupInput*,
                                                  Gdiplus::GdiplusStartupOutput*);
typedef INT_PTR(WINAPI* DialogBoxFn)(HINSTANCE, LPCWSTR, HWND, DLGPROC, LPARAM);
typedef void(WINAPI* GdiplusShutdownFn)(ULONG_PTR);
typedef void(WINAPI* CoUninitializeFn)();

// Handed out by RecordGdiplusStartup and recognised by RecordGdiplusShutdown, which shows that the
// program passes on the token it was given.
const ULONG_PTR kToken = 0x5150;

// Filled by the recorders in the order of the calls, and emptied whenever a Recorders object is
// made.
std::vector<std::string> calls;
bool gdiplusStarts = true;  // else the recorded GdiplusStartup fails as GDI+ would
// Taken before the import is replaced. The recorder forwards to it, and RecordDialogBox asks it
// for this executable's module without adding a line to the record.
GetModuleHandleFn realGetModuleHandle;
HANDLE pencil;  // what the recorder handed out for each cursor file
HANDLE colorPicker;

std::string Text(const wchar_t* text) { return text == nullptr ? "null" : Narrow(text); }

// Null is tested first because pencil and colorPicker are themselves null until the files are
// loaded, and a missing cursor would otherwise be taken for the pencil.
std::string Cursor(HCURSOR cursor) {
    if (cursor == nullptr) return "none";
    if (cursor == pencil) return "Pencil.cur";
    if (cursor == colorPicker) return "ColorPicker.cur";
    return "another cursor";
}

HMODULE WINAPI RecordGetModuleHandle(LPCWSTR name) {
    calls.push_back("GetModuleHandleW(" + Text(name) + ")");
    return realGetModuleHandle(name);
}
HANDLE WINAPI RecordLoadImage(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    calls.push_back("LoadImageW(" + std::string(module == nullptr ? "no module" : "a module") + ", " + Text(name) +
                    ", " + (type == IMAGE_CURSOR ? "IMAGE_CURSOR" : "type " + std::to_string(type)) + ", " +
                    std::to_string(cx) + ", " + std::to_string(cy) + ", " +
                    (flags == LR_LOADFROMFILE ? "LR_LOADFROMFILE" : "flags " + std::to_string(flags)) + ")");
    // A made-up handle that is neither null nor given twice, since calls already includes this
    // call and only grows during a run. In the expected order the loads are calls 2 and 3, which
    // gives 0x1020 and 0x1030.
    HANDLE made = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x1000 + 0x10 * calls.size()));
    (pencil == nullptr ? pencil : colorPicker) = made;
    return made;
}
ATOM WINAPI RecordRegisterClass(const WNDCLASSEXW* windowClass) {
    calls.push_back("RegisterClassExW(" + Text(windowClass->lpszClassName) + ", cursor " +
                    Cursor(windowClass->hCursor) + ")");
    // Not zero, as zero would tell the program that the registration failed.
    return 0xC001;
}
HRESULT WINAPI RecordCoInitialize(LPVOID reserved) {
    calls.push_back(std::string("CoInitialize(") + (reserved == nullptr ? "null" : "not null") + ")");
    return S_OK;
}
void WINAPI RecordInitCommonControls() { calls.push_back("InitCommonControls()"); }
Gdiplus::Status WINAPI RecordGdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input,
                                            Gdiplus::GdiplusStartupOutput* output) {
    calls.push_back("GdiplusStartup(version " + std::to_string(input->GdiplusVersion) + ", callback " +
                    (input->DebugEventCallback == nullptr ? "null" : "set") + ", background thread " +
                    (input->SuppressBackgroundThread ? "suppressed" : "allowed") + ", external codecs " +
                    (input->SuppressExternalCodecs ? "suppressed" : "allowed") + ", output " +
                    (output == nullptr ? "null" : "asked for") + ")");
    // Fails before the token is written, so the program is left with whatever its token held
    // before.
    if (!gdiplusStarts) return Gdiplus::GenericError;
    *token = kToken;
    return Gdiplus::Ok;
}
INT_PTR WINAPI RecordDialogBox(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure, LPARAM parameter) {
    // A template name may be a small integer in place of a pointer. It must be told apart before
    // printing, because such a value cannot be read as text.
    const bool integerId = IS_INTRESOURCE(name);
    calls.push_back(
        "DialogBoxParamW(" + std::string(module == realGetModuleHandle(nullptr) ? "this executable" : "another module") +
        ", " + (integerId ? std::to_string(reinterpret_cast<UINT_PTR>(name)) : "a named template") + ", owner " +
        (owner == nullptr ? "none" : "set") + ", " + (procedure == MainDlgProc ? "MainDlgProc" : "another procedure") +
        ", " + std::to_string(parameter) + ")");
    // Returns at once, as if the dialog had been closed, so RunLintrove goes straight on to its
    // shutdown calls.
    return 0;
}
void WINAPI RecordGdiplusShutdown(ULONG_PTR token) {
    calls.push_back(std::string("GdiplusShutdown(") + (token == kToken ? "the token" : "another token") + ")");
}
void WINAPI RecordCoUninitialize() { calls.push_back("CoUninitialize()"); }

// One replaced import. real stays null until the address is found, and a null there tells the
// destructor that there is nothing to put back.
struct Stand {
    const char* dll;
    const char* name;
    void* recorder;
    void* real;
};

// Puts the recorders in place of the real calls for as long as it lives, and
// keeps the program's start-up state to put back after.
class Recorders {
public:
    Recorders() {
        stands_ = {
            {"kernel32.dll", "GetModuleHandleW", reinterpret_cast<void*>(RecordGetModuleHandle), nullptr},
            {"user32.dll", "LoadImageW", reinterpret_cast<void*>(RecordLoadImage), nullptr},
            {"user32.dll", "RegisterClassExW", reinterpret_cast<void*>(RecordRegisterClass), nullptr},
            {"ole32.dll", "CoInitialize", reinterpret_cast<void*>(RecordCoInitialize), nullptr},
            {"comctl32.dll", "InitCommonControls", reinterpret_cast<void*>(RecordInitCommonControls), nullptr},
            {"gdiplus.dll", "GdiplusStartup", reinterpret_cast<void*>(RecordGdiplusStartup), nullptr},
            {"user32.dll", "DialogBoxParamW", reinterpret_cast<void*>(RecordDialogBox), nullptr},
            {"gdiplus.dll", "GdiplusShutdown", reinterpret_cast<void*>(RecordGdiplusShutdown), nullptr},
            {"ole32.dll", "CoUninitialize", reinterpret_cast<void*>(RecordCoUninitialize), nullptr},
        };
        // Must come before the loop: once the import is replaced, this name gives the recorder,
        // which would then forward to itself.
        realGetModuleHandle = GetModuleHandleW;
        for (Stand& stand : stands_) {
            // The lookup goes through GetModuleHandleA, which is not among the recorded imports,
            // so it still works after the first row has been replaced.
            stand.real = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(stand.dll), stand.name));
            // A result of 0 is taken to mean that no import was replaced. The name is then noted,
            // and the test stops before the program could make that call for real.
            if (stand.real == nullptr || ReplaceImport(stand.dll, stand.real, stand.recorder) == 0) {
                missing_ += std::string(" ") + stand.name;
            }
        }
        calls.clear();
        // Both have to be null again for each run, since RecordLoadImage tells the first load by
        // an empty pencil.
        pencil = colorPicker = nullptr;
    }
    // The same replacement with the addresses swapped: it looks for the recorder and writes the
    // real call back. The program's globals follow, so the second case does not begin with the
    // token and cursors of the first.
    ~Recorders() {
        for (const Stand& stand : stands_) {
            if (stand.real != nullptr) ReplaceImport(stand.dll, stand.recorder, stand.real);
        }
        hInstance = instance_;
        hPencilCursor = pencilCursor_;
        hColorPickerCursor = colorPickerCursor_;
        GdiplusToken = token_;
    }
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;

    // The calls this executable does not import as named (they would go unseen).
    const std::string& Missing() const { return missing_; }

private:
    std::vector<Stand> stands_;
    std::string missing_;
    // These initialisers run before the constructor's body, so they hold the values from before
    // RunLintrove changes them.
    HINSTANCE instance_ = hInstance;
    HCURSOR pencilCursor_ = hPencilCursor;
    HCURSOR colorPickerCursor_ = hColorPickerCursor;
    ULONG_PTR token_ = GdiplusToken;
};

// Puts each call on a line of its own, so a failed comparison shows which call differs or is
// missing.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

}  // namespace

// Runs RunLintrove twice, with GDI+ starting and failing, and compares the whole record as one
// text. An extra call, a missing one, a changed argument or a different order therefore fails the
// test.
TEST(Startup, ProgramStartsItsLibrariesInOrderRunsTheDialogAndShutsThemDown) {
    const std::vector<std::string> before = {
        "GetModuleHandleW(null)",
        "LoadImageW(no module, Cursors\\Pencil.cur, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE)",
        "LoadImageW(no module, Cursors\\ColorPicker.cur, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE)",
        "RegisterClassExW(Picturebox_class, cursor Pencil.cur)",
        "RegisterClassExW(Palette_class, cursor ColorPicker.cur)",
        "CoInitialize(null)",
        "InitCommonControls()",
    };
    const std::string gdiplusStartup =
        "GdiplusStartup(version 1, callback null, background thread allowed, external codecs allowed, output null)";
    const std::string dialog = "DialogBoxParamW(this executable, 1000, owner none, MainDlgProc, 0)";
    // When GDI+ does not start, the dialog runs all the same, and there is no
    // token to shut down with.
    const struct {
        const char* name;
        bool gdiplusStarts;
    } cases[] = {{"GDI+ starts", true}, {"GDI+ does not start", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = before;
        expected.push_back(gdiplusStartup);
        expected.push_back(dialog);
        // The only difference between the cases: 11 calls are expected when GDI+ starts, 10 when
        // it does not.
        if (c.gdiplusStarts) expected.push_back("GdiplusShutdown(the token)");
        expected.push_back("CoUninitialize()");

        std::vector<std::string> seen;
        {
            // Lives only in this block, so the real calls are back before the comparison below
            // reports anything.
            Recorders recorders;
            // Has to stop the test and not merely report: with a recorder missing, RunLintrove
            // would reach the real call, and might open the dialog and wait for a user.
            ASSERT_EQ(recorders.Missing(), "") << "not in this executable's import table";
            gdiplusStarts = c.gdiplusStarts;
            RunLintrove();
            seen = calls;
        }
        EXPECT_EQ(Lines(seen), Lines(expected));
    }
}
