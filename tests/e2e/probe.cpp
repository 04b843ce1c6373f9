// lintrove_probe: reads the running GdipLintrove from another process, so that
// the end-to-end suite can check what the program holds without driving it.
// One command per line on stdin, one answer line on stdout:
//
//   dialog              "HWND PID" of the main dialog, or "none"
//   exists              "1" while the main dialog exists, else "0"
//   window ID           screen rectangle of control ID: "LEFT TOP RIGHT BOTTOM"
//                       (ID 0: the dialog itself)
//   client ID           client area of control ID on screen: "LEFT TOP WIDTH HEIGHT"
//   slot                the canvas's colour slot, "0xAARRGGBB"
//   pos                 the slider's position
//   text ID             the text of control ID (UTF-8)
//   focus               the control id with the keyboard focus in the dialog's
//                       thread ("none" without one; "box" for a message box's control)
//   boxes               the "GDIPlus version" message boxes: "COUNT" then, per box,
//                       " | HWND OKX OKY LEFT TOP RIGHT BOTTOM TEXT" (OKX OKY: the
//                       centre of its OK button; then the box's screen rectangle)
//   menus               how many popup menus are showing
//   clip                the rectangle the cursor is confined to: "LEFT TOP RIGHT BOTTOM"
//   hit X Y             what the dialog's frame has at screen point X Y: the
//                       WM_NCHITTEST code (HTCAPTION 2, HTCLOSE 20, ...)
//   version FILE        the file version of FILE as four dotted numbers, or "none"
//   word X Y [X Y ...]  the colour words stored at those pixels of the canvas bitmap,
//                       "0xAARRGGBB ..." (at most 1024 at once), read by the hook
//                       DLL beside the probe on the program's GUI thread
//   bitmap              the canvas bitmap as that hook sees it: "WIDTH HEIGHT FORMAT"
//                       (FORMAT: its GDI+ pixel format, 0x0026200A for 32bppARGB)
//   queued              the mouse and key input still waiting in the program's GUI
//                       thread when the hook ran there, as GetQueueStatus's high
//                       word "0xFLAGS" (0x0 once all input that reached it is handled)
//   hold                keeps the program's GUI thread waiting in the hook, as a busy
//                       program would be, until "letgo" (at most 10 s): "held"
//   letgo               lets a held GUI thread go on: "ok"
//   quit
//
// Reading only: it sends WM_GETTEXT, TBM_GETPOS and WM_NCHITTEST, which change
// nothing, and the hook's lock of the canvas bitmap is a read lock.
#include <windows.h>
#include <commctrl.h>

#include "probe_words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t kDialogCaption[] = L"GDIPlus Lintrove";
const wchar_t kBoxCaption[] = L"GDIPlus version";
const int kCanvasId = 1001;
const int kTrackbarId = 1004;
const int kBoxTextId = 0xFFFF;

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size);
    return out;
}

// A window handle as a number, whole: pointer-sized, so wider than unsigned
// long (32 bits on Windows) in a 64-bit build.
unsigned long long HandleNumber(HWND window) {
    return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window));
}

HWND FindDialog() { return FindWindowW(L"#32770", kDialogCaption); }

// A control's text through WM_GETTEXT (GetWindowTextW does not ask another
// process's window for it).
std::wstring ControlText(HWND window) {
    wchar_t buffer[512] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
    return buffer;
}

std::wstring Caption(HWND window) {
    wchar_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

std::wstring ClassName(HWND window) {
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

BOOL CALLBACK CountMenu(HWND window, LPARAM count) {
    if (ClassName(window) == L"#32768" && IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CollectBox(HWND window, LPARAM list) {
    if (ClassName(window) == L"#32770" && Caption(window) == kBoxCaption && IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    }
    return TRUE;
}

std::vector<HWND> VersionBoxes() {
    std::vector<HWND> boxes;
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

HWND Control(HWND dialog, int id) { return id == 0 ? dialog : GetDlgItem(dialog, id); }

// ---- the canvas bitmap's words, through the hook DLL ------------------------

const DWORD kWordsTimeoutMs = 5000;

// The hook on the canvas's thread, installed again when the program is a new one.
HHOOK wordsHook = nullptr;
DWORD hookedThread = 0;
ProbeWords* wordsRequest = nullptr;
HANDLE wordsReady = nullptr;
HANDLE letGo = nullptr;

// Loads the hook DLL from the probe's own folder.
HMODULE HookModule() {
    static HMODULE module = nullptr;
    if (module != nullptr) return module;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr || (slash + 1 - path) + 24 >= MAX_PATH) return nullptr;
    lstrcpyW(slash + 1, L"lintrove_probe_hook.dll");
    module = LoadLibraryW(path);
    return module;
}

// Has the hook read the words at points into wordsRequest: "" when it did,
// else the answer that says why not.
std::string ReadCanvasWords(HWND dialog, const std::vector<POINT>& points, bool hold = false) {
    HWND canvas = GetDlgItem(dialog, kCanvasId);
    if (canvas == nullptr) return "none";
    if (wordsRequest == nullptr) {
        wchar_t sectionName[64];
        wchar_t eventName[64];
        ProbeWordsNames(GetCurrentProcessId(), sectionName, eventName, 64);
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeWords),
                                            sectionName);
        if (section == nullptr) return "error no shared section";
        wordsRequest = static_cast<ProbeWords*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(ProbeWords)));
        wordsReady = CreateEventW(nullptr, FALSE, FALSE, eventName);
        if (wordsRequest == nullptr || wordsReady == nullptr) return "error no shared section";
        wchar_t letGoName[64];
        ProbeLetGoName(GetCurrentProcessId(), letGoName, 64);
        letGo = CreateEventW(nullptr, FALSE, FALSE, letGoName);
        if (letGo == nullptr) return "error no let-go event";
    }
    const DWORD thread = GetWindowThreadProcessId(canvas, nullptr);
    if (thread != hookedThread) {
        HMODULE module = HookModule();
        if (module == nullptr) return "error no lintrove_probe_hook.dll beside the probe";
        HOOKPROC procedure = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProbeGetMessageHook")));
        if (procedure == nullptr) return "error the hook DLL exports no ProbeGetMessageHook";
        if (wordsHook != nullptr) UnhookWindowsHookEx(wordsHook);
        wordsHook = SetWindowsHookExW(WH_GETMESSAGE, procedure, module, thread);
        hookedThread = wordsHook != nullptr ? thread : 0;
        if (wordsHook == nullptr) return "error SetWindowsHookExW failed";
    }
    wordsRequest->count = static_cast<LONG>(points.size());
    std::copy(points.begin(), points.end(), wordsRequest->points);
    wordsRequest->status = -1;
    wordsRequest->hold = hold ? 1 : 0;
    if (hold) ResetEvent(letGo);
    ResetEvent(wordsReady);
    static const UINT message = RegisterWindowMessageW(kReadWordsMessage);
    if (!PostMessageW(canvas, message, GetCurrentProcessId(), 0)) return "error PostMessageW failed";
    if (WaitForSingleObject(wordsReady, kWordsTimeoutMs) != WAIT_OBJECT_0) {
        return "error no answer from the canvas's thread";
    }
    switch (wordsRequest->status) {
        case kWordsRead: return "";
        case kWordsNoBitmap: return "error the canvas has no bitmap";
        case kWordsLockFailed: return "error the canvas bitmap would not lock";
        case kWordsOutside: return "error a point lies outside the canvas bitmap";
        default: return "error malformed answer";
    }
}

std::string WordsAnswer(HWND dialog, const std::string& command, const std::string& argument) {
    std::vector<POINT> points;
    const char* text = argument.c_str();
    for (;;) {
        long x = 0, y = 0;
        int used = 0;
        if (std::sscanf(text, " %ld %ld%n", &x, &y, &used) != 2) break;
        points.push_back(POINT{x, y});
        text += used;
    }
    while (*text == ' ') ++text;
    if (command == "word" && (points.empty() || *text != '\0')) return "error usage: word X Y [X Y ...]";
    if (points.size() > static_cast<size_t>(kMaxWords)) return "error at most 1024 words at once";
    const std::string error = ReadCanvasWords(dialog, points);
    if (!error.empty()) return error;
    char item[32];
    if (command == "bitmap") {
        std::snprintf(item, sizeof item, "%u %u 0x%08X", wordsRequest->width, wordsRequest->height,
                      static_cast<unsigned>(wordsRequest->pixelFormat));
        return item;
    }
    if (command == "queued") {
        std::snprintf(item, sizeof item, "0x%lX", static_cast<unsigned long>(wordsRequest->queuedInput));
        return item;
    }
    std::string out;
    for (size_t i = 0; i < points.size(); ++i) {
        std::snprintf(item, sizeof item, "%s0x%08lX", i == 0 ? "" : " ",
                      static_cast<unsigned long>(wordsRequest->words[i]));
        out += item;
    }
    return out;
}

std::string VersionOf(const std::wstring& file) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0) return "none";
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return "none";
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return "none";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(HIWORD(info->dwFileVersionLS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionLS)));
    return text;
}

std::string Answer(const std::string& command, const std::string& argument) {
    char line[256];
    if (command == "version") return VersionOf(Wide(argument));

    if (command == "boxes") {
        const std::vector<HWND> boxes = VersionBoxes();
        std::string out = std::to_string(boxes.size());
        for (HWND box : boxes) {
            RECT ok = {};
            RECT frame = {};
            GetWindowRect(GetDlgItem(box, IDOK), &ok);
            GetWindowRect(box, &frame);
            std::snprintf(line, sizeof line, " | %llu %ld %ld %ld %ld %ld %ld ", HandleNumber(box),
                          (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2, frame.left, frame.top, frame.right, frame.bottom);
            out += line + Utf8(ControlText(GetDlgItem(box, kBoxTextId)));
        }
        return out;
    }

    if (command == "clip") {
        RECT r = {};
        GetClipCursor(&r);
        std::snprintf(line, sizeof line, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
        return line;
    }
    if (command == "menus") {
        int count = 0;
        EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&count));
        return std::to_string(count);
    }

    HWND dialog = FindDialog();
    if (command == "exists") return dialog != nullptr ? "1" : "0";
    if (dialog == nullptr) return "none";

    if (command == "dialog") {
        DWORD pid = 0;
        GetWindowThreadProcessId(dialog, &pid);
        std::snprintf(line, sizeof line, "%llu %lu", HandleNumber(dialog), static_cast<unsigned long>(pid));
        return line;
    }
    if (command == "word") return WordsAnswer(dialog, command, argument);
    if (command == "bitmap") return WordsAnswer(dialog, command, std::string());
    if (command == "queued") return WordsAnswer(dialog, command, std::string());
    if (command == "hold") {
        const std::string error = ReadCanvasWords(dialog, std::vector<POINT>(), true);
        return error.empty() ? "held" : error;
    }
    if (command == "letgo") return letGo != nullptr && SetEvent(letGo) ? "ok" : "error nothing held";
    if (command == "slot") {
        std::snprintf(line, sizeof line, "0x%08lX",
                      static_cast<unsigned long>(static_cast<DWORD>(GetWindowLongW(GetDlgItem(dialog, kCanvasId), 0))));
        return line;
    }
    if (command == "pos") {
        DWORD_PTR position = 0;
        SendMessageTimeoutW(GetDlgItem(dialog, kTrackbarId), TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position);
        return std::to_string(static_cast<long>(position));
    }
    if (command == "hit") {
        long x = 0, y = 0;
        if (std::sscanf(argument.c_str(), "%ld %ld", &x, &y) != 2) return "error usage: hit X Y";
        DWORD_PTR code = 0;
        SendMessageTimeoutW(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &code);
        return std::to_string(static_cast<long>(static_cast<LRESULT>(code)));
    }
    if (command == "focus") {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || info.hwndFocus == nullptr) {
            return "none";
        }
        if (GetAncestor(info.hwndFocus, GA_ROOT) != dialog) return "box";
        return std::to_string(GetDlgCtrlID(info.hwndFocus));
    }

    const int id = std::atoi(argument.c_str());
    HWND control = Control(dialog, id);
    if (control == nullptr) return "none";
    if (command == "window") {
        RECT r = {};
        GetWindowRect(control, &r);
        std::snprintf(line, sizeof line, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
        return line;
    }
    if (command == "client") {
        RECT r = {};
        GetClientRect(control, &r);
        POINT origin = {0, 0};
        ClientToScreen(control, &origin);
        std::snprintf(line, sizeof line, "%ld %ld %ld %ld", origin.x, origin.y, r.right, r.bottom);
        return line;
    }
    if (command == "text") return Utf8(ControlText(control));
    return "error unknown command";
}

}  // namespace

int main() {
    // A "word" line of 1024 points is some 12 KB.
    static char buffer[32768];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "quit") break;
        std::string answer = Answer(command, argument);
        for (char& c : answer) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        std::fputs((answer + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
