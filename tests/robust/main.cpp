// The robustness tests' entry point. With --lintrove-child=ROLE the executable
// is instead a copy of the program's start-up with one fault built in, for the
// tests that must see such a run end and read its exit code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "app/startup.h"
#include "platform/test_seams.h"
#include "res/resource.h"
#include "tests/robust/dialog_harness.h"
#include "tests/robust/gdip_census.h"
#include "tests/robust/other_process.h"
#include "tests/robust/storm_seed.h"

std::uint32_t stormSeed = 20261222u;

namespace {

GpBitmap* NoBitmap(INT, INT) { return nullptr; }
bool EveryLockFails(GpBitmap*) { return true; }

// The program's start-up and shutdown, step for step, except for the role's fault.
int RunChild(const std::wstring& role) {
    const bool startGdiplus = role != L"no-gdiplus";
    if (role == L"no-bitmaps") {
        bitmapFactoryForTesting = NoBitmap;
    } else if (role == L"failing-locks") {
        lockFaultForTesting = EveryLockFails;
    } else if (role != L"no-gdiplus") {
        return 3;
    }
    hInstance = GetModuleHandleW(nullptr);
    LoadClassCursors();
    RegisterControlClasses();
    CoInitialize(nullptr);
    InitCommonControls();
    bool started = false;
    if (startGdiplus) {
        const Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
        started = Gdiplus::GdiplusStartup(&GdiplusToken, &input, nullptr) == Gdiplus::Ok;
    }
    DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDlgProc, 0);
    if (started) Gdiplus::GdiplusShutdown(GdiplusToken);
    CoUninitialize();
    ExitProcess(0);
}

bool TakeOption(const std::wstring& argument, const wchar_t* name, std::wstring* value) {
    const std::wstring prefix = name;
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    *value = argument.substr(prefix.size());
    return true;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring value;
    for (int i = 1; i < argc; ++i) {
        if (TakeOption(argv[i], L"--lintrove-child=", &value)) return RunChild(value);
    }
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (TakeOption(argv[i], L"--program=", &value)) programPath = WindowsPathOf(Narrow(value));
        if (TakeOption(argv[i], L"--cursors=", &value)) cursorsFolder = WindowsPathOf(Narrow(value));
        if (TakeOption(argv[i], L"--seed=", &value)) stormSeed = static_cast<std::uint32_t>(std::wcstoul(value.c_str(), nullptr, 0));
    }
    if (const char* seed = std::getenv("LINTROVE_STORM_SEED")) {
        stormSeed = static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 0));
    }
    if (!StartGdipCensus()) {
        std::fprintf(stderr, "robust_tests: some GDI+ call is missing from the import table\n");
        return 2;
    }
    StartProgramLibraries();
    return RUN_ALL_TESTS();
}
