// The shipped program's resources, read out of GdipLintrove.exe itself: the
// dialog template byte by byte, the manifest of the program's architecture,
// and that nothing else is there; and the two control classes as this process
// registers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "canvas/canvas.h"
#include "palette/palette.h"
#include "tests/oracle/facts.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/expect.h"
#include "tests/support/program_file.h"
#include "tests/support/test_arguments.h"

namespace {

// The program, loaded as data: its resources, not its code.
class ProgramResourcesTest : public ::testing::Test {
protected:
    // Loads the file once for the whole suite. As a data file it is mapped without running its
    // code or resolving its imports. Nothing is asserted here: an empty path or a failed load
    // leaves a null handle, and SetUp reports that for each test.
    static void SetUpTestSuite() {
        program = LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() {
        // The suite's tear-down also runs after a failed load, when there is no handle to free.
        if (program != nullptr) FreeLibrary(program);
        program = nullptr;
    }
    void SetUp() override {
        // Checked before the handle, so that a missing argument is reported as such and not as a
        // file that cannot be loaded.
        ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH";
        ASSERT_NE(program, nullptr) << "cannot load " << Narrow(ProgramPath());
    }

    static std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) { return ResourceBytes(program, type, name); }

    // The dialog template; a template that cannot be read is a test failure.
    static void ReadTemplate(DialogTemplate* dialog, std::vector<BYTE>* bytes) {
        *bytes = Resource(RT_DIALOG, MAKEINTRESOURCEW(oracle::kDialog.id));
        // Fatal assertions need a void function, hence the results through pointers. They leave
        // only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE; without that a
        // test would go on with an unfilled template.
        ASSERT_FALSE(bytes->empty()) << "no dialog " << oracle::kDialog.id;
        std::string error;
        ASSERT_TRUE(ReadDialogTemplate(*bytes, dialog, &error)) << error;
    }

    static HMODULE program;
};
HMODULE ProgramResourcesTest::program = nullptr;

TEST_F(ProgramResourcesTest, DialogHeaderIsAsDesigned) {
    DialogTemplate dialog;
    std::vector<BYTE> bytes;
    ASSERT_NO_FATAL_FAILURE(ReadTemplate(&dialog, &bytes));
    const DialogHeader& h = dialog.header;

    EXPECT_EQ(h.helpId, 0u);
    EXPECT_SEEN(expect::Word(oracle::kDialog.exstyle), expect::Word(h.exStyle), "the dialog's extended style");
    EXPECT_SEEN(expect::Word(oracle::kDialog.style), expect::Word(h.style), "the dialog's style");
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
    // Weight, italic and charset are stored only in the extended template format, as are the help
    // ids.
    EXPECT_EQ(h.weight, 0);
    EXPECT_EQ(h.italic, 0);
    EXPECT_EQ(h.charset, 0);
    EXPECT_EQ(h.typeface, oracle::kDialog.fontFace);
}

TEST_F(ProgramResourcesTest, ControlsAreInTemplateOrderWithTheirIdsClassesAndPlaces) {
    DialogTemplate dialog;
    std::vector<BYTE> bytes;
    ASSERT_NO_FATAL_FAILURE(ReadTemplate(&dialog, &bytes));
    // Both counts are fatal checks because the loop uses its index on oracle::kControls as well:
    // one item too many would read past the controls the oracle describes.
    ASSERT_EQ(dialog.header.itemCount, oracle::kControlCount);
    ASSERT_EQ(dialog.items.size(), static_cast<size_t>(oracle::kControlCount));

    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const oracle::Control& e = oracle::kControls[i];
        const DialogItem& item = dialog.items[i];
        SCOPED_TRACE(testing::Message() << "control " << e.id << " " << e.name);
        EXPECT_EQ(item.id, static_cast<DWORD>(e.id));
        EXPECT_EQ(item.helpId, 0u);
        EXPECT_SEEN(expect::Word(e.style), expect::Word(item.style), "the control's style");
        EXPECT_SEEN(expect::Word(e.exstyle), expect::Word(item.exStyle), "the control's extended style");
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.width);
        EXPECT_EQ(item.cy, e.height);
        // A template names a control's class either by a predefined ordinal (0x0080 is Button) or
        // by a string. A classOrdinal of 0 in the oracle stands for the second form, and then cls
        // holds the name.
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
    // An end below the size would mean data that no control accounts for. An end at or past the
    // size is accepted.
    EXPECT_GE(dialog.end, bytes.size()) << "bytes after the last control";
}

TEST_F(ProgramResourcesTest, OnlyTheDialogAndTheManifestAreThere) {
    // Integer types are listed as "#" and the number: 5 is RT_DIALOG and 24 is RT_MANIFEST. Whole
    // lists are compared, so an added icon or version resource fails here, and so does a different
    // order.
    EXPECT_EQ(ResourceTypes(program), (std::vector<std::wstring>{L"#5", L"#24"}));
    EXPECT_EQ(ResourceNames(program, RT_DIALOG),
              (std::vector<std::wstring>{L"#" + std::to_wstring(oracle::kDialog.id)}));
    EXPECT_EQ(ResourceNames(program, RT_MANIFEST), (std::vector<std::wstring>{L"#1"}));
}

// The index in oracle::kArchitectures of the program's machine, or -1.
int ProgramArchitecture() {
    // Machine and optional-header magic must both match the same entry. The function returns a
    // value and so cannot use a fatal assertion: it adds a failure and returns -1, which callers
    // must rule out before they index an oracle table with it.
    const PeKind kind = KindOfImage(FileBytes(ProgramPath()));
    for (int i = 0; i < static_cast<int>(sizeof oracle::kArchitectures / sizeof oracle::kArchitectures[0]); ++i) {
        const oracle::Architecture& a = oracle::kArchitectures[i];
        if (a.machine == kind.machine && a.peMagic == kind.magic) return i;
    }
    ADD_FAILURE() << Narrow(ProgramPath()) << ": not a PE32 x86 or PE32+ x86-64 image (machine "
                  << expect::Hex(kind.machine, 1) << ", magic " << expect::Hex(kind.magic, 1) << ")";
    return -1;
}

// The manifest the oracle gives for an architecture, element by element.
std::vector<ManifestElement> ExpectedManifest(int architecture) {
    std::vector<ManifestElement> elements;
    for (const oracle::ManifestElement& e : oracle::kManifests[architecture]) {
        ManifestElement element{e.depth, e.ns, e.name, {}};
        // Attributes are stored under their names, so the order in which the oracle lists them
        // does not matter, while the order of the elements does.
        for (int i = 0; i < e.attributeCount; ++i) element.attributes[e.attributes[i][0]] = e.attributes[i][1];
        elements.push_back(element);
    }
    return elements;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" turns "aba" into "aabaa" and ends. The searched text
    // must not be empty, as an empty one is found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Name and quotes belong to the searched text, so the same value elsewhere in the manifest, in
// another attribute or in plain text, stays as it is.
std::string ArchitectureAttribute(const char* value) { return std::string("processorArchitecture=\"") + value + "\""; }

// The x86 manifest is res/lintrove.manifest byte for byte; any other is the
// same bytes with its own two processorArchitecture values.
TEST_F(ProgramResourcesTest, ManifestIsTheX86OneWithOnlyTheArchitectureChanged) {
    const int index = ProgramArchitecture();
    ASSERT_NE(index, -1);
    const oracle::Architecture& architecture = oracle::kArchitectures[index];
    // Entry 0 of the architecture table has to remain x86, since its two values are the ones
    // searched for in the file.
    const oracle::Architecture& x86 = oracle::kArchitectures[0];
    const std::wstring x86Manifest = TestPath(L"x86-manifest");
    ASSERT_FALSE(x86Manifest.empty()) << "run with --x86-manifest=PATH";
    const std::vector<BYTE> x86Bytes = FileBytes(x86Manifest);
    ASSERT_FALSE(x86Bytes.empty()) << "cannot read " << Narrow(x86Manifest);
    std::string expected(x86Bytes.begin(), x86Bytes.end());
    // The second replacement works on the result of the first. For an x86 program the index is 0,
    // both replace a value by itself, and the expected text is the file unchanged.
    expected = ReplaceAll(expected, ArchitectureAttribute(x86.identity), ArchitectureAttribute(architecture.identity));
    expected = ReplaceAll(expected, ArchitectureAttribute(x86.commonControls),
                          ArchitectureAttribute(architecture.commonControls));
    const std::vector<BYTE> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(ProgramResourcesTest, ManifestIsCrLfWithTheIdentityTrustInfoAndCommonControlsOnly) {
    const int architecture = ProgramArchitecture();
    ASSERT_NE(architecture, -1);
    const std::vector<BYTE> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(bytes.empty()) << "no manifest 24/1";
    const std::string xml(bytes.begin(), bytes.end());

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    // Comparing only the declaration's length makes this a prefix check; a manifest shorter than
    // the declaration compares unequal too.
    EXPECT_EQ(xml.compare(0, declaration.size(), declaration), 0) << xml.substr(0, 80);
    size_t lineEnds = 0;
    for (size_t i = 0; i < xml.size(); ++i) {
        // Each LF needs a CR before it and each CR an LF behind it, so "\r\n" passes while a lone
        // "\n" or "\r" fails. At either end of the text a '\0' takes the place of the absent
        // neighbour, so an LF as first byte or a CR as last byte fails as well.
        if (xml[i] == '\n') {
            ++lineEnds;
            EXPECT_EQ(i > 0 ? xml[i - 1] : '\0', '\r') << "the byte before the LF at byte " << i;
        } else if (xml[i] == '\r') {
            EXPECT_EQ(i + 1 < xml.size() ? xml[i + 1] : '\0', '\n') << "the byte after the CR at byte " << i;
        }
    }
    // The declaration accounts for one line end by itself; a second shows that the rest is broken
    // into lines too.
    EXPECT_GT(lineEnds, 1u);

    EXPECT_EQ(ParseManifest(xml), ExpectedManifest(architecture)) << xml;
}

// The classes as the program's start-up leaves them, run in a working
// directory that holds the build's Cursors folder. Nothing before these tests
// in this executable starts the program's libraries.
class ControlClassesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t previous[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, previous);
        // The cursor files are looked up below the working directory, so the switch must come
        // before start-up. The old directory is put back before the assertion, because a fatal
        // failure returns at once and would leave the later tests in the wrong folder.
        SetCurrentDirectoryW(ProgramFolder().c_str());
        const bool started = StartLibrariesOnce();
        SetCurrentDirectoryW(previous);
        ASSERT_TRUE(started) << "GDI+ did not start";
    }
    void SetUp() override { ASSERT_FALSE(ProgramPath().empty()) << "run with --program=PATH"; }

    // The class as registered, against the oracle's record of it.
    static WNDCLASSEXW ExpectClass(const oracle::WindowClass& expected, WNDPROC procedure) {
        WNDCLASSEXW info;
        // If the class is not registered, the checks below still run, as a function with a result
        // cannot stop on a fatal assertion. They then compare against zeros and not against
        // uninitialised memory.
        ZeroMemory(&info, sizeof info);
        info.cbSize = sizeof info;
        if (!GetClassInfoExW(hInstance, expected.name, &info)) ADD_FAILURE() << "class not registered";
        EXPECT_SEEN(expect::Word(expected.style), expect::Word(info.style), "the class style");
        EXPECT_EQ(info.cbClsExtra, expected.clsExtra);
        EXPECT_EQ(info.cbWndExtra, expected.wndExtra);
        EXPECT_EQ(info.lpfnWndProc, procedure);
        // A class background may be a system colour index plus one in place of a brush handle. The
        // oracle keeps that number, which is widened to pointer size before the cast.
        EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(expected.background)));
        EXPECT_EQ(info.hIcon, nullptr);
        EXPECT_EQ(info.lpszMenuName, nullptr);
        EXPECT_NE(info.hCursor, nullptr) << Narrow(expected.cursor) << " was there";
        return info;
    }
};

TEST_F(ControlClassesTest, CanvasClass) {
    const WNDCLASSEXW info = ExpectClass(oracle::kCanvasClass, CanvasProc);
    EXPECT_EQ(info.hCursor, hPencilCursor);
}

TEST_F(ControlClassesTest, PaletteClass) {
    const WNDCLASSEXW info = ExpectClass(oracle::kPaletteClass, PaletteProc);
    EXPECT_EQ(info.hCursor, hColorPickerCursor);
    // Without this, both cursor tests would also pass if the two globals held the same handle.
    EXPECT_NE(hColorPickerCursor, hPencilCursor);
}

}  // namespace
