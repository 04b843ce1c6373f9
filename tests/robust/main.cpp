// The robustness tests' entry point. With --lintrove-child=ROLE the executable
// is instead the program itself, its own start-up and shutdown, with one fault
// put in its way through the import table, for the tests that must see such a
// run end and read its exit code.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/gdip_census.h"
#include "tests/support/test_arguments.h"

namespace {

GpBitmap* NoBitmap(INT, INT) { return nullptr; }
bool EveryLockFails(GpBitmap*) { return true; }

// GdiplusStartup failing as it does when GDI+ cannot start: no token, GDI+ not started.
Gdiplus::Status WINAPI GdiplusDoesNotStart(ULONG_PTR*, const Gdiplus::GdiplusStartupInput*,
                                          Gdiplus::GdiplusStartupOutput*) {
    return Gdiplus::GenericError;
}

// The program's own run, as its entry point makes it, with the role's fault.
// Exit code 3: no such role; 4: the fault could not be put in place.
int RunChild(const std::wstring& role) {
    bool placed = false;
    if (role == L"no-gdiplus") {
        void* startup = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("gdiplus.dll"), "GdiplusStartup"));
        placed = startup != nullptr &&
                 ReplaceImport("gdiplus.dll", startup, reinterpret_cast<void*>(GdiplusDoesNotStart)) > 0;
    } else if (role == L"no-bitmaps") {
        placed = MakeBitmapsWith(NoBitmap);
    } else if (role == L"failing-locks") {
        placed = RefuseLocksWith(EveryLockFails);
    } else {
        return 3;
    }
    if (!placed) return 4;
    RunLintrove();
    ExitProcess(0);
}

bool TakeOption(const std::wstring& argument, const wchar_t* name, std::wstring* value) {
    const std::wstring prefix = name;
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    *value = argument.substr(prefix.size());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring value;
    for (int i = 1; i < argc; ++i) {
        if (TakeOption(argv[i], L"--lintrove-child=", &value)) return RunChild(value);
    }
    testing::InitGoogleTest(&argc, argv);
    TakeTestArguments(argc, argv);
    if (!ReplaceGdipImports()) {
        std::fprintf(stderr, "robust_tests: some GDI+ call is missing from the import table\n");
        return 2;
    }
    StartLibrariesOnce();
    const int result = RUN_ALL_TESTS();
    EndLibraries();
    return result;
}
