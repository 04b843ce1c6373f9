// The shipped program's resources, read out of GdipLintrove.exe itself: the
// dialog template byte by byte, the manifest of the program's architecture,
// and that nothing else is there; and the two control classes as this process
// registers them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "canvas/canvas.h"
#include "palette/palette.h"
#include "tests/oracle/facts.h"
#include "tests/win32/support/test_support.h"

namespace {

// A resource name or class as a template stores it: a string or an ordinal.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;
};

// Walks the bytes of a resource, failing the test on a read past the end.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T read() {
        T value{};
        if (offset_ + sizeof(T) > size_) {
            ADD_FAILURE() << "template ends early at byte " << offset_;
            offset_ = size_;
            return value;
        }
        std::memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }
    std::wstring readString() {
        std::wstring text;
        for (WORD c = read<WORD>(); c != 0 && offset_ < size_; c = read<WORD>()) text += static_cast<wchar_t>(c);
        return text;
    }
    NameOrOrdinal readNameOrOrdinal() {
        NameOrOrdinal name;
        const WORD first = read<WORD>();
        if (first == 0xFFFF) {
            name.isOrdinal = true;
            name.ordinal = read<WORD>();
        } else if (first != 0) {
            offset_ -= sizeof(WORD);
            name.text = readString();
        }
        return name;
    }
    void alignToDword() { offset_ = (offset_ + 3) & ~static_cast<size_t>(3); }
    void skip(size_t bytes) { offset_ += bytes; }
    size_t offset() const { return offset_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t offset_ = 0;
};

struct DialogHeader {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD itemCount;
    short x, y, cx, cy;
    NameOrOrdinal menu, windowClass;
    std::wstring title;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::wstring typeface;
};

struct DialogItem {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    NameOrOrdinal windowClass, title;
    WORD extraCount;
};

// The program, loaded as data: its resources, not its code.
class ProgramResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        program = LoadLibraryExW(WindowsPathOf(LINTROVE_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        if (program != nullptr) FreeLibrary(program);
        program = nullptr;
    }
    void SetUp() override { ASSERT_NE(program, nullptr) << "cannot load " << LINTROVE_PROGRAM; }

    static std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(program, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(program, found);
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(loaded));
        return std::vector<BYTE>(bytes, bytes + SizeofResource(program, found));
    }

    static HMODULE program;
};
HMODULE ProgramResourcesTest::program = nullptr;

TEST_F(ProgramResourcesTest, DialogHeaderIsAsDesigned) {
    const std::vector<BYTE> bytes = Resource(RT_DIALOG, MAKEINTRESOURCEW(oracle::kDialog.id));
    ASSERT_FALSE(bytes.empty()) << "no dialog " << oracle::kDialog.id;
    Reader r(bytes.data(), bytes.size());
    DialogHeader h;
    h.version = r.read<WORD>();
    h.signature = r.read<WORD>();
    ASSERT_EQ(h.version, 1) << "not an extended template";
    ASSERT_EQ(h.signature, 0xFFFF) << "not an extended template";
    h.helpId = r.read<DWORD>();
    h.exStyle = r.read<DWORD>();
    h.style = r.read<DWORD>();
    h.itemCount = r.read<WORD>();
    h.x = r.read<short>(), h.y = r.read<short>(), h.cx = r.read<short>(), h.cy = r.read<short>();
    h.menu = r.readNameOrOrdinal();
    h.windowClass = r.readNameOrOrdinal();
    h.title = r.readString();
    h.pointSize = r.read<WORD>();
    h.weight = r.read<WORD>();
    h.italic = r.read<BYTE>();
    h.charset = r.read<BYTE>();
    h.typeface = r.readString();

    EXPECT_EQ(h.helpId, 0u);
    EXPECT_EQ(Hex(h.exStyle), Hex(oracle::kDialog.exstyle));
    EXPECT_EQ(Hex(h.style), Hex(oracle::kDialog.style));
    EXPECT_EQ(h.itemCount, oracle::kControlCount);
    EXPECT_EQ(h.x, oracle::kDialog.x);
    EXPECT_EQ(h.y, oracle::kDialog.y);
    EXPECT_EQ(h.cx, oracle::kDialog.width);
    EXPECT_EQ(h.cy, oracle::kDialog.height);
    // No menu and the system's dialog class: both an empty string, not an ordinal.
    EXPECT_FALSE(h.menu.isOrdinal) << "the dialog names a menu by ordinal";
    EXPECT_EQ(h.menu.text, L"") << "the dialog has a menu";
    EXPECT_FALSE(h.windowClass.isOrdinal) << "the dialog names a class by ordinal";
    EXPECT_EQ(h.windowClass.text, L"") << "the dialog names a class";
    EXPECT_EQ(h.title, oracle::kDialog.caption);
    EXPECT_EQ(h.pointSize, oracle::kDialog.fontPoints);
    EXPECT_EQ(h.weight, 0);
    EXPECT_EQ(h.italic, 0);
    EXPECT_EQ(h.charset, 0);
    EXPECT_EQ(h.typeface, oracle::kDialog.fontFace);
}

TEST_F(ProgramResourcesTest, ControlsAreInTemplateOrderWithTheirIdsClassesAndPlaces) {
    const std::vector<BYTE> bytes = Resource(RT_DIALOG, MAKEINTRESOURCEW(oracle::kDialog.id));
    ASSERT_FALSE(bytes.empty());
    Reader r(bytes.data(), bytes.size());
    r.skip(2 * sizeof(WORD) + 3 * sizeof(DWORD));
    const WORD count = r.read<WORD>();
    ASSERT_EQ(count, oracle::kControlCount);
    r.skip(4 * sizeof(short));
    r.readNameOrOrdinal();
    r.readNameOrOrdinal();
    r.readString();
    r.skip(2 * sizeof(WORD) + 2 * sizeof(BYTE));
    r.readString();

    for (const oracle::Control& e : oracle::kControls) {
        SCOPED_TRACE(testing::Message() << "control " << e.id << " " << e.name);
        r.alignToDword();
        DialogItem item;
        item.helpId = r.read<DWORD>();
        item.exStyle = r.read<DWORD>();
        item.style = r.read<DWORD>();
        item.x = r.read<short>(), item.y = r.read<short>(), item.cx = r.read<short>(), item.cy = r.read<short>();
        item.id = r.read<DWORD>();
        item.windowClass = r.readNameOrOrdinal();
        item.title = r.readNameOrOrdinal();
        item.extraCount = r.read<WORD>();
        r.skip(item.extraCount);

        EXPECT_EQ(item.id, static_cast<DWORD>(e.id));
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_EQ(Hex(item.style), Hex(e.style));
        EXPECT_EQ(Hex(item.exStyle), Hex(e.exstyle));
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.width);
        EXPECT_EQ(item.cy, e.height);
        if (e.classOrdinal != 0) {
            EXPECT_TRUE(item.windowClass.isOrdinal) << "class given by name: " << testing::PrintToString(item.windowClass.text);
            EXPECT_EQ(item.windowClass.ordinal, e.classOrdinal);
        } else {
            EXPECT_FALSE(item.windowClass.isOrdinal);
            EXPECT_EQ(item.windowClass.text, e.cls);
        }
        EXPECT_FALSE(item.title.isOrdinal);
        EXPECT_EQ(item.title.text, e.text);
        EXPECT_EQ(item.extraCount, 0) << "creation data";
    }
    r.alignToDword();
    EXPECT_GE(r.offset(), bytes.size()) << "bytes after the last control";
}

BOOL CALLBACK CollectType(HMODULE, LPWSTR type, LONG_PTR out) {
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(
        IS_INTRESOURCE(type) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(type)) : std::wstring(type));
    return TRUE;
}
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
    reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(
        IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name));
    return TRUE;
}

TEST_F(ProgramResourcesTest, OnlyTheDialogAndTheManifestAreThere) {
    std::vector<std::wstring> types;
    EnumResourceTypesW(program, CollectType, reinterpret_cast<LONG_PTR>(&types));
    EXPECT_EQ(types, (std::vector<std::wstring>{L"#5", L"#24"}));
    std::vector<std::wstring> dialogs, manifests;
    EnumResourceNamesW(program, RT_DIALOG, CollectName, reinterpret_cast<LONG_PTR>(&dialogs));
    EnumResourceNamesW(program, RT_MANIFEST, CollectName, reinterpret_cast<LONG_PTR>(&manifests));
    EXPECT_EQ(dialogs, (std::vector<std::wstring>{L"#" + std::to_wstring(oracle::kDialog.id)}));
    EXPECT_EQ(manifests, (std::vector<std::wstring>{L"#1"}));
}

// One element of the manifest: where it sits, its namespace, its local name and
// its attributes other than namespace declarations.
struct Element {
    int depth;
    std::string ns;
    std::string name;
    std::map<std::string, std::string> attributes;
    bool operator==(const Element& o) const {
        return depth == o.depth && ns == o.ns && name == o.name && attributes == o.attributes;
    }
};
std::ostream& operator<<(std::ostream& out, const Element& e) {
    out << std::string(static_cast<size_t>(e.depth) * 2, ' ') << "{" << e.ns << "}" << e.name;
    for (const auto& a : e.attributes) out << " " << a.first << "=\"" << a.second << "\"";
    return out;
}

// A small scanner for the flat XML of a manifest: elements and attributes, with
// namespaces resolved. Text other than white space is reported as an element "#text".
std::vector<Element> ParseManifest(const std::string& xml) {
    std::vector<Element> elements;
    std::vector<std::map<std::string, std::string>> scopes{{}};  // prefix -> namespace
    size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            if (!isspace(static_cast<unsigned char>(xml[i]))) {
                elements.push_back({static_cast<int>(scopes.size()) - 1, "", "#text", {}});
                while (i < xml.size() && xml[i] != '<') ++i;
                continue;
            }
            ++i;
            continue;
        }
        if (xml.compare(i, 2, "<?") == 0) {
            i = xml.find("?>", i);
            i = (i == std::string::npos) ? xml.size() : i + 2;
            continue;
        }
        if (xml.compare(i, 4, "<!--") == 0) {
            elements.push_back({static_cast<int>(scopes.size()) - 1, "", "#comment", {}});
            i = xml.find("-->", i);
            i = (i == std::string::npos) ? xml.size() : i + 3;
            continue;
        }
        if (xml.compare(i, 2, "</") == 0) {
            i = xml.find('>', i);
            i = (i == std::string::npos) ? xml.size() : i + 1;
            if (scopes.size() > 1) scopes.pop_back();
            continue;
        }
        const size_t end = xml.find('>', i);
        if (end == std::string::npos) break;
        std::string tag = xml.substr(i + 1, end - i - 1);
        i = end + 1;
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (selfClosing) tag.pop_back();
        size_t p = 0;
        while (p < tag.size() && !isspace(static_cast<unsigned char>(tag[p]))) ++p;
        const std::string qualified = tag.substr(0, p);
        std::map<std::string, std::string> attributes;
        std::map<std::string, std::string> scope = scopes.back();
        for (;;) {
            while (p < tag.size() && isspace(static_cast<unsigned char>(tag[p]))) ++p;
            if (p >= tag.size()) break;
            const size_t equals = tag.find('=', p);
            if (equals == std::string::npos) break;
            std::string key = tag.substr(p, equals - p);
            while (!key.empty() && isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
            const size_t open = tag.find_first_of("\"'", equals);
            if (open == std::string::npos) break;
            const size_t close = tag.find(tag[open], open + 1);
            if (close == std::string::npos) break;
            const std::string value = tag.substr(open + 1, close - open - 1);
            p = close + 1;
            if (key == "xmlns") scope[""] = value;
            else if (key.compare(0, 6, "xmlns:") == 0) scope[key.substr(6)] = value;
            else attributes[key] = value;
        }
        const size_t colon = qualified.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
        const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        elements.push_back({static_cast<int>(scopes.size()) - 1, scope[prefix], local, attributes});
        if (!selfClosing) scopes.push_back(scope);
    }
    return elements;
}

// The manifest names the processor architecture twice: in the program's own
// identity and in the Common-Controls dependency. Nothing else differs.
struct ArchitectureManifest {
    WORD machine;  // IMAGE_FILE_HEADER.Machine of the program
    WORD optionalMagic;  // PE32 or PE32+
    const char* identity;
    const char* commonControls;
};
const ArchitectureManifest kArchitectures[] = {
    {IMAGE_FILE_MACHINE_I386, IMAGE_NT_OPTIONAL_HDR32_MAGIC, "X86", "x86"},
    {IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, "amd64", "amd64"},
};

std::vector<BYTE> FileBytes(const std::wstring& path) {
    std::vector<BYTE> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return bytes;
    BYTE buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

// The machine and the optional header's magic of a PE file's bytes.
struct PeKind {
    WORD machine = 0;
    WORD magic = 0;
};
PeKind KindOfImage(const std::vector<BYTE>& image) {
    const size_t size = image.size();
    PeKind kind;
    IMAGE_DOS_HEADER dos;
    if (size < sizeof dos) return kind;
    std::memcpy(&dos, image.data(), sizeof dos);
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt + 4 + sizeof(IMAGE_FILE_HEADER) + sizeof(WORD) > size) return kind;
    std::memcpy(&kind.machine, image.data() + nt + 4 + offsetof(IMAGE_FILE_HEADER, Machine), sizeof kind.machine);
    std::memcpy(&kind.magic, image.data() + nt + 4 + sizeof(IMAGE_FILE_HEADER), sizeof kind.magic);
    return kind;
}

// The manifest's architecture values for the program's machine, or null.
const ArchitectureManifest* ProgramArchitecture() {
    const std::vector<BYTE> program = FileBytes(WindowsPathOf(LINTROVE_PROGRAM));
    const PeKind kind = KindOfImage(program);
    for (const ArchitectureManifest& a : kArchitectures) {
        if (a.machine == kind.machine && a.optionalMagic == kind.magic) return &a;
    }
    ADD_FAILURE() << LINTROVE_PROGRAM << ": not a PE32 x86 or PE32+ x86-64 image (machine 0x" << std::hex
                  << kind.machine << ", magic 0x" << kind.magic << ")";
    return nullptr;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The x86 manifest is res/lintrove.manifest byte for byte; any other is the
// same bytes with its own two processorArchitecture values.
TEST_F(ProgramResourcesTest, ManifestIsTheX86OneWithOnlyTheArchitectureChanged) {
    const ArchitectureManifest* architecture = ProgramArchitecture();
    ASSERT_NE(architecture, nullptr);
    const std::vector<BYTE> x86Bytes = FileBytes(WindowsPathOf(LINTROVE_X86_MANIFEST));
    ASSERT_FALSE(x86Bytes.empty()) << "cannot read " << LINTROVE_X86_MANIFEST;
    std::string expected(x86Bytes.begin(), x86Bytes.end());
    expected = ReplaceAll(expected, "processorArchitecture=\"X86\"",
                          std::string("processorArchitecture=\"") + architecture->identity + "\"");
    expected = ReplaceAll(expected, "processorArchitecture=\"x86\"",
                          std::string("processorArchitecture=\"") + architecture->commonControls + "\"");
    const std::vector<BYTE> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(ProgramResourcesTest, ManifestIsCrLfWithTheIdentityTrustInfoAndCommonControlsOnly) {
    const ArchitectureManifest* architecture = ProgramArchitecture();
    ASSERT_NE(architecture, nullptr);
    const std::vector<BYTE> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(bytes.empty()) << "no manifest 24/1";
    const std::string xml(bytes.begin(), bytes.end());

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    EXPECT_EQ(xml.compare(0, declaration.size(), declaration), 0) << xml.substr(0, 80);
    size_t lineEnds = 0;
    for (size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '\n') {
            ++lineEnds;
            EXPECT_EQ(i > 0 ? xml[i - 1] : '\0', '\r') << "the byte before the LF at byte " << i;
        } else if (xml[i] == '\r') {
            EXPECT_EQ(i + 1 < xml.size() ? xml[i + 1] : '\0', '\n') << "the byte after the CR at byte " << i;
        }
    }
    EXPECT_GT(lineEnds, 1u);

    const std::string v1 = "urn:schemas-microsoft-com:asm.v1";
    const std::string v3 = "urn:schemas-microsoft-com:asm.v3";
    const std::vector<Element> expected = {
        {0, v1, "assembly", {{"manifestVersion", "1.0"}}},
        {1, v1, "assemblyIdentity",
         {{"version", "1.0.0.0"},
          {"processorArchitecture", architecture->identity},
          {"name", "GdipLintrove"},
          {"type", "win32"}}},
        {1, v3, "trustInfo", {}},
        {2, v3, "security", {}},
        {3, v3, "requestedPrivileges", {}},
        {4, v3, "requestedExecutionLevel", {{"level", "asInvoker"}}},
        {1, v1, "dependency", {}},
        {2, v1, "dependentAssembly", {}},
        {3, v1, "assemblyIdentity",
         {{"type", "win32"},
          {"name", "Microsoft.Windows.Common-Controls"},
          {"version", "6.0.0.0"},
          {"processorArchitecture", architecture->commonControls},
          {"publicKeyToken", "6595b64144ccf1df"},
          {"language", "*"}}},
    };
    const std::vector<Element> actual = ParseManifest(xml);
    EXPECT_EQ(actual, expected) << xml;
}

// The classes as the program's start-up leaves them, run in a working
// directory that holds the build's Cursors folder. Nothing before these tests
// in this executable starts the program's libraries.
class ControlClassesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        SetCurrentDirectoryW(WindowsPathOf(LINTROVE_BUILD_DIR).c_str());
        const bool started = StartLibrariesOnce();
        SetCurrentDirectoryW(previous);
        ASSERT_TRUE(started) << "GDI+ did not start";
    }
    static WNDCLASSEXW Info(const wchar_t* name) {
        WNDCLASSEXW info;
        ZeroMemory(&info, sizeof info);
        info.cbSize = sizeof info;
        if (!GetClassInfoExW(hInstance, name, &info)) ADD_FAILURE() << "class not registered";
        return info;
    }
};

TEST_F(ControlClassesTest, CanvasClass) {
    const WNDCLASSEXW info = Info(L"Picturebox_class");
    EXPECT_EQ(info.style, 0x23u);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 28);
    EXPECT_EQ(info.lpfnWndProc, CanvasProc);
    EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.lpszMenuName, nullptr);
    EXPECT_NE(info.hCursor, nullptr) << "Cursors\\Pencil.cur was there";
    EXPECT_EQ(info.hCursor, hPencilCursor);
}

TEST_F(ControlClassesTest, PaletteClass) {
    const WNDCLASSEXW info = Info(L"Palette_class");
    EXPECT_EQ(info.style, 0x23u);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 28);
    EXPECT_EQ(info.lpfnWndProc, PaletteProc);
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.lpszMenuName, nullptr);
    EXPECT_NE(info.hCursor, nullptr) << "Cursors\\ColorPicker.cur was there";
    EXPECT_EQ(info.hCursor, hColorPickerCursor);
    EXPECT_NE(hColorPickerCursor, hPencilCursor);
}

}  // namespace
