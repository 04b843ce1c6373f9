// How every Windows GoogleTest executable ends, linked into each of them by
// lintrove_wine_test_cases (cmake/WineTestCases.cmake); no main calls it.
//
// - No thread of the process is still starting when the process ends.
//   GoogleTest starts a thread (the watcher of its thread-local values) the
//   first time a thread reads one of them, and a case that takes no time
//   returns from main a moment later. Ending the process kills its other
//   threads, and Wine 8's 32-bit loader dies of SIGSEGV when one of them has
//   not yet got through its start. So the last of the C runtime's exit
//   handlers waits until every other thread of the process has started (a TLS
//   callback counts the threads that have) and only then lets the process end.
// - The Wine runner (tools/lib/wine_wait.py) learns how far the executable
//   got, from lines on the standard error that carry the token it put in
//   LINTROVE_TEST_END_TOKEN: "started" when GoogleTest starts its tests, and,
//   from that last exit handler, GoogleTest's verdict ("passed", "failed", or
//   "no-verdict" when the tests never ended), after every static destructor
//   and every other exit handler of the executable has run. The token is
//   taken out of the environment before any test runs, so neither a test's own
//   output nor a process that a test starts can give a line with it. Without a
//   token (a run by hand) nothing is printed.
// - A fault that does not end the process still fails the run: a "fault" line
//   tells the runner of each hardware exception from the moment GoogleTest
//   starts its tests, whoever handles it. The system swallows a fault in a
//   window procedure that it called (a message sent by DestroyWindow, say),
//   and the process goes on as if nothing had happened.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

namespace {

const wchar_t kTokenVariable[] = L"LINTROVE_TEST_END_TOKEN";
const size_t kTokenLength = 32;
// How long the last exit handler waits for threads that are still starting.
const DWORD kStartingThreadsWaitMs = 10000;

char token[kTokenLength + 1];
DWORD mainThread;

enum class Stage { NotStarted, Running, Passed, Failed };
volatile Stage stage = Stage::NotStarted;

// Hardware exceptions seen since GoogleTest started its tests; the first few
// are told.
volatile LONG faultsSeen;
const LONG kFaultsTold = 4;

// Threads that have got through their start (DLL_THREAD_ATTACH), and those
// that have ended normally since (DLL_THREAD_DETACH).
volatile LONG threadsStarted;
volatile LONG threadsEnded;

void NTAPI CountThreads(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&threadsStarted);
    if (reason == DLL_THREAD_DETACH) InterlockedIncrement(&threadsEnded);
}

void WriteError(const char* text, int length) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE || length <= 0) return;
    DWORD written = 0;
    WriteFile(error, text, static_cast<DWORD>(length), &written, nullptr);
}

// One line for the runner, in one write: "lintrove-test-end TOKEN WORD (WHY)".
void Tell(const char* word, const char* why) {
    if (token[0] == '\0') return;
    char line[256];
    WriteError(line, std::snprintf(line, sizeof line, "lintrove-test-end %s %s (%s)\n", token, word, why));
}

// A hardware exception or a fault the system raises (an error, not a code
// that a program or a C++ runtime chose: those have the customer bit).
bool IsFault(DWORD code) { return (code & 0xF0000000u) == 0xC0000000u; }

// Armed as GoogleTest starts its tests; only looks, the exception goes on to
// its handlers, which may be the system's own that swallow it.
LONG CALLBACK SeeFault(PEXCEPTION_POINTERS pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (IsFault(record->ExceptionCode) && InterlockedIncrement(&faultsSeen) <= kFaultsTold) {
        char why[128];
        std::snprintf(why, sizeof why, "exception 0x%08lX at %p, %s", static_cast<unsigned long>(record->ExceptionCode),
                      record->ExceptionAddress,
                      stage == Stage::Running ? "during the tests" : "after GoogleTest's verdict");
        Tell("fault", why);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The live threads of this process but its first, which never gets a
// DLL_THREAD_ATTACH; -1 when they cannot be listed.
LONG LiveThreadsButTheFirst() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    LONG live = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process && entry.th32ThreadID != mainThread) ++live;
    }
    CloseHandle(snapshot);
    return live;
}

void WaitForStartingThreads() {
    const DWORD start = GetTickCount();
    for (;;) {
        const LONG live = LiveThreadsButTheFirst();
        const LONG started = threadsStarted - threadsEnded;
        if (live < 0 || live <= started) return;
        if (GetTickCount() - start >= kStartingThreadsWaitMs) {
            char line[160];
            WriteError(line, std::snprintf(line, sizeof line,
                                           "test_end: %ld thread(s) still starting after %lu ms; the process ends all "
                                           "the same\n",
                                           static_cast<long>(live - started),
                                           static_cast<unsigned long>(kStartingThreadsWaitMs)));
            return;
        }
        Sleep(1);
    }
}

// Registered before any static object is made, so it runs after every static
// destructor and every other exit handler.
void AfterEveryOtherExitHandler() {
    WaitForStartingThreads();
    switch (stage) {
        case Stage::NotStarted: break;
        case Stage::Running: Tell("no-verdict", "every exit handler has run; GoogleTest's tests never ended"); break;
        case Stage::Passed: Tell("passed", "GoogleTest's verdict; every exit handler has run"); break;
        case Stage::Failed: Tell("failed", "GoogleTest's verdict; every exit handler has run"); break;
    }
}

// Takes the runner's token (32 lower-case hex digits; anything else is none)
// and removes it from the environment, the C runtime's copies included.
void TakeToken() {
    wchar_t value[kTokenLength + 2] = {};
    const DWORD length = GetEnvironmentVariableW(kTokenVariable, value, static_cast<DWORD>(kTokenLength + 2));
    if (length != 0) {
        std::wstring unset(kTokenVariable);
        unset += L"=";
        _wputenv(unset.c_str());
        SetEnvironmentVariableW(kTokenVariable, nullptr);
    }
    if (length != kTokenLength) return;
    for (size_t i = 0; i < kTokenLength; ++i) {
        const wchar_t c = value[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return;
    }
    for (size_t i = 0; i < kTokenLength; ++i) token[i] = static_cast<char>(value[i]);
    token[kTokenLength] = '\0';
}

struct Armed {
    Armed() {
        mainThread = GetCurrentThreadId();
        TakeToken();
        std::atexit(AfterEveryOtherExitHandler);
    }
};

class EndListener : public testing::EmptyTestEventListener {
    void OnTestProgramStart(const testing::UnitTest&) override {
        stage = Stage::Running;
        Tell("started", "GoogleTest starts its tests");
        AddVectoredExceptionHandler(1, SeeFault);
    }
    void OnTestProgramEnd(const testing::UnitTest& unitTest) override {
        stage = unitTest.Passed() ? Stage::Passed : Stage::Failed;
    }
};

struct Listening {
    Listening() { testing::UnitTest::GetInstance()->listeners().Append(new EndListener); }
};

#if defined(_MSC_VER)
#pragma warning(disable : 4073)  // initializers put in the library's initialization area
#pragma init_seg(lib)
Armed armed;
#else
Armed armed __attribute__((init_priority(101)));
#endif
Listening listening;

}  // namespace

// The TLS callback, in the image's list of them (.CRT$XLA to .CRT$XLZ, after
// the C runtime's own).
#if defined(_MSC_VER)
#ifdef _WIN64
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:lintrove_count_threads")
#else
#pragma comment(linker, "/INCLUDE:__tls_used")
#pragma comment(linker, "/INCLUDE:_lintrove_count_threads")
#endif
#pragma const_seg(".CRT$XLY")
extern "C" const PIMAGE_TLS_CALLBACK lintrove_count_threads = CountThreads;
#pragma const_seg()
#else
extern "C" {
extern const PIMAGE_TLS_CALLBACK lintrove_count_threads;
__attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK lintrove_count_threads = CountThreads;
}
#endif
