// lintrove_probe: reads the running GdipLintrove from another process, so that
// the end-to-end suite can check what the program holds without driving it.
// One command per line on stdin, one answer line on stdout. A command may start
// with a tag, a number of its own (say "17 slot"); its answer then starts with
// the same number ("17 0xFF000000"), so that an answer that comes after its
// asker stopped waiting is never taken for the answer to a later command:
//
//   dialog              "HWND PID" of the main dialog, or "none"
//   exists              "1" while the main dialog exists, else "0"
//   window ID           screen rectangle of control ID: "LEFT TOP RIGHT BOTTOM"
//                       (ID 0: the dialog itself)
//   client ID           client area of control ID on screen: "LEFT TOP WIDTH HEIGHT"
//   size ID             the client size of control ID as the program itself sees
//                       it: "WIDTH HEIGHT" (the canvas's: its bitmap's size)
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
// Each command is a row of one table (kCommands): its name, what it takes,
// whether it needs the dialog, and its handler. A command given other
// arguments than it takes answers "error usage: NAME ARGUMENTS"; one that
// needs the dialog answers "none" while there is none, and one of ID while the
// dialog has no such control; any other command "error unknown command".
//
// Reading only: it sends WM_GETTEXT, TBM_GETPOS and WM_NCHITTEST, which change
// nothing, and the hook's lock of the canvas bitmap is a read lock.
//
// Every point and rectangle is in the screen's own pixels, those of a picture
// of the screen and of X's pointer: the probe declares itself aware of the
// display's DPI. Where the system shows a program that is not (GdipLintrove
// declares nothing) stretched to the display's scale, as Windows and Wine 10
// do, the program works in smaller, logical pixels; "size" gives those.
#include <windows.h>
#include <commctrl.h>

#include "tests/support/canvas_words_reader.h"
#include "tests/oracle/facts.h"
#include "tests/support/dialog_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const wchar_t* const kDialogCaption = oracle::kDialog.caption;
const wchar_t kBoxCaption[] = L"GDIPlus version";
const int kCanvasId = oracle::kCanvas;
const int kTrackbarId = oracle::kAlphatrack;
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

// The main dialog, shown or not yet (or no longer) shown.
HWND FindDialog() {
    const std::vector<HWND> found = DialogsCaptioned(kDialogCaption, 0, false);
    return found.empty() ? nullptr : found.front();
}

// A control's text through WM_GETTEXT (GetWindowTextW does not ask another
// process's window for it).
std::wstring ControlText(HWND window) {
    wchar_t buffer[512] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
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

std::vector<HWND> VersionBoxes() { return DialogsCaptioned(kBoxCaption); }

HWND Control(HWND dialog, int id) { return id == 0 ? dialog : GetDlgItem(dialog, id); }

// ---- DPI: the screen's pixels for the probe, logical ones for the program ----

// The functions of Windows 10 (1607 and later) and of Wine, looked up so that
// the probe starts on systems without them, in the screen's pixels or not.
typedef HANDLE DpiContext;  // DPI_AWARENESS_CONTEXT
const DpiContext kPerMonitorAwareV2 = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4));
template <typename Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

void UseScreenPixels() {
    typedef BOOL(WINAPI * SetProcessContext)(DpiContext);
    typedef BOOL(WINAPI * SetProcessAware)();
    if (SetProcessContext set = User32Function<SetProcessContext>("SetProcessDpiAwarenessContext")) {
        if (set(kPerMonitorAwareV2)) return;
    }
    if (SetProcessAware set = User32Function<SetProcessAware>("SetProcessDPIAware")) set();
}

// The control's client size as its own program sees it: this thread takes on
// the window's DPI awareness while it asks.
SIZE ProgramClientSize(HWND control) {
    typedef DpiContext(WINAPI * WindowContext)(HWND);
    typedef DpiContext(WINAPI * SetThreadContext)(DpiContext);
    WindowContext windowContext = User32Function<WindowContext>("GetWindowDpiAwarenessContext");
    SetThreadContext setThread = User32Function<SetThreadContext>("SetThreadDpiAwarenessContext");
    DpiContext before = nullptr;
    if (windowContext != nullptr && setThread != nullptr) before = setThread(windowContext(control));
    RECT r = {};
    GetClientRect(control, &r);
    if (before != nullptr) setThread(before);
    return SIZE{r.right, r.bottom};
}

// A point on the screen in the program's own pixels, for a message to it.
POINT ProgramPoint(HWND window, POINT screen) {
    typedef BOOL(WINAPI * PhysicalToLogical)(HWND, POINT*);
    if (PhysicalToLogical convert = User32Function<PhysicalToLogical>("PhysicalToLogicalPointForPerMonitorDPI")) {
        POINT point = screen;
        if (convert(window, &point)) return point;
    }
    return screen;
}

// ---- the canvas bitmap's words, through the hook DLL ------------------------

// lintrove_probe_hook.dll in the probe's own folder, or "" when the path does not fit.
std::wstring HookBesideProbe() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr || (slash + 1 - path) + 24 >= MAX_PATH) return std::wstring();
    lstrcpyW(slash + 1, L"lintrove_probe_hook.dll");
    return path;
}

CanvasWordsReader& WordsReader() {
    static CanvasWordsReader reader(HookBesideProbe());
    return reader;
}

// ---- the commands ------------------------------------------------------------

// What a command is given, its argument read as its usage says.
struct Asked {
    HWND dialog;                  // the main dialog, or null when it is not there
    HWND control;                 // ID's control, for the commands that take one
    std::vector<POINT> points;    // X Y pairs, for the commands that take them
    std::string text;             // the rest of the line, for the commands that take it
};

typedef std::string (*Handler)(const Asked& asked);

// What a command takes after its name.
enum class Takes {
    Nothing,
    Control,  // ID: a control of the dialog (0: the dialog itself)
    Point,    // X Y
    Points,   // X Y [X Y ...]
    Text,     // the rest of the line, spaces and all
};

struct Command {
    const char* name;
    Takes takes;
    const char* usage;  // the arguments as the usage error names them
    bool needsDialog;   // answered "none" without the main dialog
    Handler answer;
};

std::string Rectangle(const RECT& r) {
    char line[64];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    return line;
}

std::string AnswerDialog(const Asked& asked) {
    DWORD pid = 0;
    GetWindowThreadProcessId(asked.dialog, &pid);
    char line[64];
    std::snprintf(line, sizeof line, "%llu %lu", HandleNumber(asked.dialog), static_cast<unsigned long>(pid));
    return line;
}

std::string AnswerExists(const Asked& asked) { return asked.dialog != nullptr ? "1" : "0"; }

std::string AnswerWindow(const Asked& asked) {
    RECT r = {};
    GetWindowRect(asked.control, &r);
    return Rectangle(r);
}

std::string AnswerClient(const Asked& asked) {
    RECT r = {};
    GetClientRect(asked.control, &r);
    POINT origin = {0, 0};
    ClientToScreen(asked.control, &origin);
    return Rectangle(RECT{origin.x, origin.y, r.right, r.bottom});
}

std::string AnswerSize(const Asked& asked) {
    const SIZE size = ProgramClientSize(asked.control);
    char line[32];
    std::snprintf(line, sizeof line, "%ld %ld", size.cx, size.cy);
    return line;
}

std::string AnswerSlot(const Asked& asked) {
    char line[16];
    std::snprintf(line, sizeof line, "0x%08lX",
                  static_cast<unsigned long>(static_cast<DWORD>(GetWindowLongW(GetDlgItem(asked.dialog, kCanvasId), 0))));
    return line;
}

std::string AnswerPos(const Asked& asked) {
    DWORD_PTR position = 0;
    SendMessageTimeoutW(GetDlgItem(asked.dialog, kTrackbarId), TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position);
    return std::to_string(static_cast<long>(position));
}

std::string AnswerText(const Asked& asked) { return Utf8(ControlText(asked.control)); }

std::string AnswerFocus(const Asked& asked) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(asked.dialog, nullptr), &info) || info.hwndFocus == nullptr) {
        return "none";
    }
    if (GetAncestor(info.hwndFocus, GA_ROOT) != asked.dialog) return "box";
    return std::to_string(GetDlgCtrlID(info.hwndFocus));
}

std::string AnswerBoxes(const Asked&) {
    const std::vector<HWND> boxes = VersionBoxes();
    std::string out = std::to_string(boxes.size());
    for (HWND box : boxes) {
        RECT ok = {};
        RECT frame = {};
        GetWindowRect(GetDlgItem(box, IDOK), &ok);
        GetWindowRect(box, &frame);
        char line[128];
        std::snprintf(line, sizeof line, " | %llu %ld %ld %ld %ld %ld %ld ", HandleNumber(box), (ok.left + ok.right) / 2,
                      (ok.top + ok.bottom) / 2, frame.left, frame.top, frame.right, frame.bottom);
        out += line + Utf8(ControlText(GetDlgItem(box, kBoxTextId)));
    }
    return out;
}

std::string AnswerMenus(const Asked&) {
    int count = 0;
    EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&count));
    return std::to_string(count);
}

std::string AnswerClip(const Asked&) {
    RECT r = {};
    GetClipCursor(&r);
    return Rectangle(r);
}

std::string AnswerHit(const Asked& asked) {
    const POINT point = ProgramPoint(asked.dialog, asked.points.front());
    DWORD_PTR code = 0;
    SendMessageTimeoutW(asked.dialog, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_ABORTIFHUNG, 2000, &code);
    return std::to_string(static_cast<long>(static_cast<LRESULT>(code)));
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

std::string AnswerVersion(const Asked& asked) { return VersionOf(Wide(asked.text)); }

// The hook's read of the canvas at the points (none for the bitmap's size and
// the queue alone): "" when it answered, else its error.
std::string ReadCanvas(const Asked& asked, bool hold = false) {
    return WordsReader().Read(GetDlgItem(asked.dialog, kCanvasId), asked.points, hold);
}

std::string AnswerWords(const Asked& asked) {
    const std::string error = ReadCanvas(asked);
    if (!error.empty()) return error;
    const ProbeWords& answer = WordsReader().Answer();
    std::string out;
    char item[16];
    for (size_t i = 0; i < asked.points.size(); ++i) {
        std::snprintf(item, sizeof item, "%s0x%08lX", i == 0 ? "" : " ", static_cast<unsigned long>(answer.words[i]));
        out += item;
    }
    return out;
}

std::string AnswerBitmap(const Asked& asked) {
    const std::string error = ReadCanvas(asked);
    if (!error.empty()) return error;
    const ProbeWords& answer = WordsReader().Answer();
    char line[48];
    std::snprintf(line, sizeof line, "%u %u 0x%08X", answer.width, answer.height, static_cast<unsigned>(answer.pixelFormat));
    return line;
}

std::string AnswerQueued(const Asked& asked) {
    const std::string error = ReadCanvas(asked);
    if (!error.empty()) return error;
    char line[16];
    std::snprintf(line, sizeof line, "0x%lX", static_cast<unsigned long>(WordsReader().Answer().queuedInput));
    return line;
}

std::string AnswerHold(const Asked& asked) {
    const std::string error = ReadCanvas(asked, true);
    return error.empty() ? "held" : error;
}

std::string AnswerLetGo(const Asked&) { return WordsReader().LetGo() ? "ok" : "error nothing held"; }

// Every command but quit, which main() ends on.
const Command kCommands[] = {
    {"dialog", Takes::Nothing, "", true, AnswerDialog},
    {"exists", Takes::Nothing, "", false, AnswerExists},
    {"window", Takes::Control, " ID", true, AnswerWindow},
    {"client", Takes::Control, " ID", true, AnswerClient},
    {"size", Takes::Control, " ID", true, AnswerSize},
    {"slot", Takes::Nothing, "", true, AnswerSlot},
    {"pos", Takes::Nothing, "", true, AnswerPos},
    {"text", Takes::Control, " ID", true, AnswerText},
    {"focus", Takes::Nothing, "", true, AnswerFocus},
    {"boxes", Takes::Nothing, "", false, AnswerBoxes},
    {"menus", Takes::Nothing, "", false, AnswerMenus},
    {"clip", Takes::Nothing, "", false, AnswerClip},
    {"hit", Takes::Point, " X Y", true, AnswerHit},
    {"version", Takes::Text, " FILE", false, AnswerVersion},
    {"word", Takes::Points, " X Y [X Y ...]", true, AnswerWords},
    {"bitmap", Takes::Nothing, "", true, AnswerBitmap},
    {"queued", Takes::Nothing, "", true, AnswerQueued},
    {"hold", Takes::Nothing, "", true, AnswerHold},
    {"letgo", Takes::Nothing, "", true, AnswerLetGo},
};

// The whole numbers of an argument, or false when it holds anything else.
bool Numbers(const std::string& argument, std::vector<long>* numbers) {
    const char* text = argument.c_str();
    for (;;) {
        long value = 0;
        int used = 0;
        if (std::sscanf(text, " %ld%n", &value, &used) != 1) break;
        numbers->push_back(value);
        text += used;
    }
    while (*text == ' ') ++text;
    return *text == '\0';
}

// Reads the argument as the command takes it into asked; false when it does not fit.
bool ReadArgument(const Command& command, const std::string& argument, Asked* asked) {
    if (command.takes == Takes::Text) {
        asked->text = argument;
        return !argument.empty();
    }
    std::vector<long> numbers;
    if (!Numbers(argument, &numbers)) return false;
    switch (command.takes) {
        case Takes::Nothing:
            return numbers.empty();
        case Takes::Control:
            if (numbers.size() != 1) return false;
            asked->control = Control(asked->dialog, static_cast<int>(numbers[0]));
            return true;
        case Takes::Point:
        case Takes::Points:
            if (numbers.empty() || numbers.size() % 2 != 0) return false;
            if (command.takes == Takes::Point && numbers.size() != 2) return false;
            for (size_t i = 0; i < numbers.size(); i += 2) asked->points.push_back(POINT{numbers[i], numbers[i + 1]});
            return true;
        case Takes::Text:
            break;
    }
    return false;
}

std::string Answer(const std::string& name, const std::string& argument) {
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        Asked asked = {FindDialog(), nullptr, {}, std::string()};
        if (!ReadArgument(command, argument, &asked)) return std::string("error usage: ") + command.name + command.usage;
        if (command.needsDialog && asked.dialog == nullptr) return "none";
        if (command.takes == Takes::Control && asked.control == nullptr) return "none";
        return command.answer(asked);
    }
    return "error unknown command";
}

}  // namespace

int main() {
    UseScreenPixels();
    // A "word" line of 1024 points is some 12 KB.
    static char buffer[32768];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // The tag: leading digits and a space, echoed before the answer.
        const size_t digits = line.find_first_not_of("0123456789");
        std::string tag;
        if (digits != 0 && digits != std::string::npos && line[digits] == ' ') {
            tag = line.substr(0, digits + 1);
            line.erase(0, digits + 1);
        }
        const size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (command == "quit") break;
        std::string answer = tag + Answer(command, argument);
        for (char& c : answer) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        std::fputs((answer + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
