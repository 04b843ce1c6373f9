// The main dialog and its "Alpha" group, made from the real template and
// driven by messages: initial state, commands, the slider, presets and field.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/main_dialog.h"
#include "tests/oracle/facts.h"
#include "tests/support/dialog_checks.h"
#include "tests/win32/support/message_log.h"

namespace {

using oracle::AlphaFromPosition;
using oracle::WithAlpha;

const oracle::Preset& PresetOf(int id) { return *oracle::FindPreset(id); }
std::wstring Number(std::uint32_t value) { return std::to_wstring(value); }

// What the alpha group shows and stores, read back together.
struct State {
    ColourWord slot;
    int position;
    std::wstring field;
    bool operator==(const State& o) const { return slot == o.slot && position == o.position && field == o.field; }
};

std::ostream& operator<<(std::ostream& out, const State& s) {
    out << "{slot " << expect::Hex(s.slot) << ", position " << s.position << ", field \"";
    for (wchar_t c : s.field) out << static_cast<char>(c);
    return out << "\"}";
}

class DialogTest : public MainDialogTest {
protected:
    LRESULT notify(UINT code, HWND from, UINT_PTR idFrom) {
        NMHDR header;
        header.hwndFrom = from;
        header.idFrom = idFrom;
        header.code = code;
        return SendMessageW(dialog, WM_NOTIFY, idFrom, reinterpret_cast<LPARAM>(&header));
    }
    void setSliderQuietly(int position) { SendMessageW(trackbar, TBM_SETPOS, TRUE, position); }

    State state() const { return State{slot(), sliderPosition(), fieldText()}; }

    // The alpha group's windows in a log: what the dialog is told, what the
    // slider is asked and set, what the field is given or asked for, and the
    // colour slot once each of the dialog's messages has been handled.
    void watchAlphaGroup(MessageLog& log) {
        log.watch(dialog, "dialog", {WM_COMMAND, WM_VSCROLL, WM_NOTIFY});
        log.watch(trackbar, "slider",
                  {TBM_SETPOS, TBM_GETPOS, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP});
        log.watch(item(oracle::kAlphaedit), "field", {WM_SETTEXT, WM_GETTEXT, WM_CHAR});
        log.ignoreNotifications({static_cast<UINT>(NM_CUSTOMDRAW)});
        log.stateAfter([this](HWND window, UINT) { return window == dialog ? "slot " + expect::Hex(slot()) : std::string(); });
    }
};

void Append(std::vector<Expect>& to, const std::vector<Expect>& more) { to.insert(to.end(), more.begin(), more.end()); }

// SetDlgItemInt at the given depth: the field is given its text and tells the
// dialog, which does nothing with either notification.
std::vector<Expect> FieldIsSet(int depth) {
    return {Expect("field", WM_SETTEXT).depth(depth),
            Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kAlphaedit, EN_UPDATE)).depth(depth + 1),
            Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kAlphaedit, EN_CHANGE)).depth(depth + 1)};
}

// The dialog's answer to one WM_VSCROLL of the slider, the slot as it was:
// the position asked for, the field given its alpha.
std::vector<Expect> ScrollIsShown(WPARAM wParam, const std::string& slot) {
    std::vector<Expect> expected = {Expect("dialog", WM_VSCROLL).wParam(wParam).depth(1).after(slot),
                                    Expect("slider", TBM_GETPOS).depth(2)};
    Append(expected, FieldIsSet(2));
    return expected;
}

TEST_F(DialogTest, StartsOpaqueBlackWithTheSliderAtTheTopAndFocusInTheField) {
    EXPECT_SEEN(expect::Word(oracle::kStartSlot), expect::Word(slot()), "the colour slot at the start");
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), oracle::kSliderMin);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), oracle::kSliderMax);
    EXPECT_EQ(sliderPosition(), oracle::kStartPosition);
    EXPECT_EQ(fieldText(), Number(oracle::kStartField));
    EXPECT_EQ(GetFocus(), item(oracle::kAlphaedit));
    EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(DialogTest, ControlsHaveTheirClasses) {
    for (const oracle::Control& c : oracle::kControls) {
        wchar_t name[64] = {};
        ASSERT_NE(item(c.id), nullptr) << c.name;
        GetClassNameW(item(c.id), name, 64);
        EXPECT_EQ(_wcsicmp(name, c.cls), 0) << c.name;
    }
}

// The dialog manager turns dialog units into pixels with its font's base
// units; at 96 DPI, 8-point "MS Sans Serif" gives 6 x 13, and the program's
// drawing assumes the sizes that follow: a 384 x 384 canvas window whose 382 x
// 382 client is stretched into a 384 x 384 paint rectangle, and a 192 x 192
// palette of 16-pixel cells. A wrong font shows here first.
TEST_F(DialogTest, BaseUnitsAreSixByThirteenAndControlsSitWhereTheTemplatePutsThem) {
    RECT units = {0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    ASSERT_EQ(std::make_pair(units.right, units.bottom), std::make_pair(LONG(oracle::kBaseUnitX), LONG(oracle::kBaseUnitY)))
        << "the dialog's font gives base units of " << units.right << " x " << units.bottom
        << ": Wine's own fonts are missing from the prefix (tools/wine-prefix.sh puts them there)";

    // Template rectangles, in dialog units.
    const int bx = oracle::kBaseUnitX, by = oracle::kBaseUnitY;
    for (const oracle::Control& c : oracle::kControls) {
        SCOPED_TRACE(testing::Message() << "control " << c.id << " " << c.name);
        RECT expected = {MulDiv(c.x, bx, 4), MulDiv(c.y, by, 8), 0, 0};
        expected.right = expected.left + MulDiv(c.width, bx, 4);
        expected.bottom = expected.top + MulDiv(c.height, by, 8);
        RECT actual;
        GetWindowRect(item(c.id), &actual);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
    }

    typedef std::pair<LONG, LONG> Size;
    const auto windowSize = [](HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return Size(r.right - r.left, r.bottom - r.top);
    };
    const auto clientSize = [](HWND window) {
        const SIZE client = ClientSize(window);
        return Size(client.cx, client.cy);
    };
    const Size canvasWindow(oracle::kCanvasWindowPixels, oracle::kCanvasWindowPixels);
    const Size canvasClient(oracle::kCanvasClientPixels, oracle::kCanvasClientPixels);
    const Size paletteWindow(oracle::kPaletteWindowPixels, oracle::kPaletteWindowPixels);
    EXPECT_EQ(windowSize(canvas), canvasWindow);
    EXPECT_EQ(clientSize(canvas), canvasClient);
    const Pixels bitmap = ReadBitmapPixels(canvasBitmap());
    EXPECT_EQ(Size(bitmap.width, bitmap.height), canvasClient);
    EXPECT_EQ(windowSize(palette), paletteWindow);
    EXPECT_EQ(clientSize(palette), paletteWindow);
    EXPECT_EQ(clientSize(dialog), Size(MulDiv(oracle::kDialog.width, bx, 4), MulDiv(oracle::kDialog.height, by, 8)));
}

TEST_F(DialogTest, CommandsWithoutAnActionAreSwallowedAndEndNothing) {
    setSlot(0xFF336699u);
    setSliderQuietly(40);
    const State before = state();
    const WPARAM commands[] = {
        IDOK, IDCANCEL, 0, 999, oracle::kAlphagroup, oracle::kAlphatrack, 1011, oracle::kPalette, 0xFFFF,
        MAKEWPARAM(oracle::kAlphaedit, EN_CHANGE), MAKEWPARAM(oracle::kAlphaedit, EN_SETFOCUS),
        MAKEWPARAM(oracle::kAlphaedit, EN_KILLFOCUS), MAKEWPARAM(oracle::kAlphaedit, EN_UPDATE),
    };
    for (WPARAM wParam : commands) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << wParam);
        EXPECT_EQ(MainDlgProc(dialog, WM_COMMAND, wParam, 0), TRUE);
        SendMessageW(dialog, WM_COMMAND, wParam, 0);
        PumpMessages();
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog was ended";
        EXPECT_EQ(state(), before);
    }
}

TEST_F(DialogTest, DialogProcedureResults) {
    NMHDR header = {trackbar, oracle::kAlphatrack, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(MainDlgProc(dialog, WM_COMMAND, IDOK, 0), TRUE);
    EXPECT_EQ(MainDlgProc(dialog, WM_COMMAND, MAKEWPARAM(oracle::kOpq, BN_CLICKED), 0), TRUE);
    EXPECT_EQ(MainDlgProc(dialog, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(trackbar)), FALSE);
    EXPECT_EQ(MainDlgProc(dialog, WM_NOTIFY, oracle::kAlphatrack, reinterpret_cast<LPARAM>(&header)), FALSE);
    header.code = static_cast<UINT>(NM_RELEASEDCAPTURE);
    EXPECT_EQ(MainDlgProc(dialog, WM_NOTIFY, oracle::kAlphatrack, reinterpret_cast<LPARAM>(&header)), FALSE);
    EXPECT_EQ(MainDlgProc(dialog, WM_TIMER, 1, 0), FALSE);
    EXPECT_EQ(MainDlgProc(dialog, WM_HSCROLL, SB_LINEDOWN, 0), FALSE);
    EXPECT_EQ(MainDlgProc(dialog, WM_USER, 0, 0), FALSE);
    EXPECT_EQ(MainDlgProc(dialog, WM_CLOSE, 0, 0), FALSE);
}

TEST_F(DialogTest, CloseEndsTheDialog) {
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    PumpMessages();
    // EndDialog hides a modeless dialog; the test's own TearDown destroys it.
    EXPECT_EQ(IsWindowVisible(dialog), FALSE) << "the dialog is still shown after WM_CLOSE";
}

TEST_F(DialogTest, EachPresetSetsFieldSliderAndSlotAlphaKeepingTheColour) {
    // Each from the next one down, the last from the first, and the first again from the last.
    std::vector<oracle::Preset> presets(std::begin(oracle::kPresets) + 1, std::end(oracle::kPresets));
    presets.push_back(oracle::kPresets[0]);
    presets.insert(presets.begin(), oracle::kPresets[2]);
    setSlot(0xFF336699u);
    for (const oracle::Preset& p : presets) {
        SCOPED_TRACE(testing::Message() << "preset " << p.name);
        ClickButton(dialog, p.id);
        EXPECT_EQ(state(), (State{WithAlpha(0xFF336699u, p.alpha), p.position, Number(p.shown)}));
    }
}

// A preset puts its number in the field, then sets the slider's position by
// message, which makes the slider send no WM_VSCROLL (the field keeps the
// number), then reads the position back; the field is never read.
TEST_F(DialogTest, PresetSetsTheSliderByMessageAndNoScrollFollows) {
    setSlot(0xFF336699u);
    setSliderQuietly(10);
    PumpMessages();
    MessageLog log;
    watchAlphaGroup(log);
    for (const oracle::Preset& p : oracle::kPresets) {
        SCOPED_TRACE(testing::Message() << "preset " << p.name);
        log.clear();
        ClickButton(dialog, p.id);
        PumpMessages();
        const ColourWord slot = WithAlpha(0xFF336699u, p.alpha);
        std::vector<Expect> expected = {
            Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(p.id, BN_CLICKED)).depth(0).after("slot " + expect::Hex(slot))};
        Append(expected, FieldIsSet(1));
        Append(expected, {Expect("slider", TBM_SETPOS).wParam(TRUE).depth(1), Expect("slider", TBM_GETPOS).depth(1)});
        EXPECT_TRUE(log.is(expected));
    }
}

TEST_F(DialogTest, PresetActsWhateverTheNotificationCode) {
    const WORD codes[] = {BN_CLICKED, BN_DOUBLECLICKED, BN_SETFOCUS, 0x7FFF, 0xFFFF};
    for (WORD code : codes) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const oracle::Preset& quarter = PresetOf(oracle::k25pct);
        ClickButton(dialog, oracle::kOpq);
        setSlot(0xFF102030u);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(quarter.id, code), 0);
        EXPECT_EQ(state(), (State{WithAlpha(0xFF102030u, quarter.alpha), quarter.position, Number(quarter.shown)}));
    }
}

TEST_F(DialogTest, SliderScrollShowsTheSliderAlphaInTheFieldOnly) {
    const oracle::Preset& p = PresetOf(oracle::k75pct);
    const ColourWord slot = WithAlpha(0, p.alpha);
    ClickButton(dialog, p.id);
    ASSERT_EQ(fieldText(), Number(p.shown));
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p.position), reinterpret_cast<LPARAM>(trackbar));
    EXPECT_EQ(state(), (State{slot, p.position, Number(AlphaFromPosition(p.position))}));

    // Whatever the scroll code says, the field follows the slider's real position.
    setSliderQuietly(100);
    SendMessageW(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), reinterpret_cast<LPARAM>(trackbar));
    EXPECT_EQ(state(), (State{slot, 100, Number(AlphaFromPosition(100))}));
    SendMessageW(dialog, WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(state(), (State{slot, 100, Number(AlphaFromPosition(100))}));
}

TEST_F(DialogTest, ReleasedCaptureAppliesTheSliderAlphaFromAnySender) {
    setSlot(0xFF336699u);
    setSliderQuietly(100);
    notify(static_cast<UINT>(NM_RELEASEDCAPTURE), trackbar, oracle::kAlphatrack);
    EXPECT_EQ(state(), (State{WithAlpha(0xFF336699u, AlphaFromPosition(100)), 100, Number(oracle::kStartField)}));

    setSliderQuietly(255);
    notify(static_cast<UINT>(NM_RELEASEDCAPTURE), nullptr, 4321);
    EXPECT_SEEN(expect::Word(WithAlpha(0xFF336699u, AlphaFromPosition(255))), expect::Word(slot()),
                "the colour slot after a released capture from no window");
    setSliderQuietly(1);
    notify(static_cast<UINT>(NM_RELEASEDCAPTURE), item(oracle::kOpq), oracle::kOpq);
    EXPECT_SEEN(expect::Word(WithAlpha(0xFF336699u, AlphaFromPosition(1))), expect::Word(slot()),
                "the colour slot after a released capture from a button");
}

// A drag of the slider's thumb, by mouse messages to the real trackbar: every
// WM_VSCROLL it sends refreshes the field from the position and leaves the
// colour slot alone; the NM_RELEASEDCAPTURE that it sends when it lets go of
// the mouse writes the alpha of the position into the slot.
TEST_F(DialogTest, DragOfTheThumbShowsInTheFieldAndItsReleaseWritesTheSlot) {
    // The pointer is put in the screen's far corner, off the dialog, first:
    // a move that X reports late from where an earlier test left it, or the
    // one Wine posts when the slider lets go of the mouse, then goes to no
    // window of the sequence.
    ASSERT_TRUE(PutCursorAt(GetDesktopWindow(),
                            POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1}));
    setSlot(0xFF336699u);
    PumpMessages();
    RECT thumb;
    SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    MessageLog log;
    watchAlphaGroup(log);
    SendMessageW(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 60));
    SendMessageW(trackbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 60));
    PumpMessages();
    log.stop();
    const int position = sliderPosition();
    ASSERT_GT(position, 0) << "the drag did not move the slider";
    const std::string before = "slot 0xFF336699";
    const std::string after = "slot " + expect::Hex(((255u - static_cast<ColourWord>(position)) << 24) | 0x336699u);
    const WORD at = static_cast<WORD>(position);
    std::vector<Expect> expected = {
        Expect("slider", WM_LBUTTONDOWN).depth(0),
        // The slider takes the focus from the field.
        Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kAlphaedit, EN_KILLFOCUS)).depth(1).optional(),
        Expect("slider", WM_MOUSEMOVE).depth(0)};
    Append(expected, ScrollIsShown(MAKEWPARAM(SB_THUMBTRACK, at), before));
    expected.push_back(Expect("slider", WM_LBUTTONUP).depth(0));
    Append(expected, ScrollIsShown(MAKEWPARAM(SB_THUMBPOSITION, at), before));
    Append(expected, ScrollIsShown(SB_ENDSCROLL, before));
    // Wine's trackbar ends the scroll a second time.
    for (const Expect& e : ScrollIsShown(SB_ENDSCROLL, before)) expected.push_back(e.optional());
    expected.push_back(Expect("dialog", WM_NOTIFY).code(static_cast<UINT>(NM_RELEASEDCAPTURE)).depth(1).after(after));
    expected.push_back(Expect("slider", TBM_GETPOS).depth(2));
    EXPECT_TRUE(log.is(expected));
}

TEST_F(DialogTest, OtherNotificationsChangeNothing) {
    setSlot(0xFF336699u);
    setSliderQuietly(100);
    const State before = state();
    const UINT codes[] = {NM_CLICK, NM_RCLICK, NM_RELEASEDCAPTURE + 1, NM_RELEASEDCAPTURE - 1, 0, 16, TRBN_THUMBPOSCHANGING};
    for (UINT code : codes) {
        SCOPED_TRACE(testing::Message() << "code " << static_cast<int>(code));
        notify(code, trackbar, oracle::kAlphatrack);
        EXPECT_EQ(state(), before);
    }
}

// Any process can post WM_NOTIFY with lParam 0. With the slider away from the
// slot's alpha, an applied alpha would show; nothing may happen, whether the
// procedure is called, sent to or posted to through the modal loop's dispatch.
TEST_F(DialogTest, NotificationWithoutAHeaderChangesNothing) {
    setSlot(0xFF336699u);
    setSliderQuietly(100);
    const State before = state();
    const WPARAM ids[] = {0, oracle::kAlphatrack};
    for (WPARAM id : ids) {
        SCOPED_TRACE(testing::Message() << "wParam " << id);
        EXPECT_EQ(MainDlgProc(dialog, WM_NOTIFY, id, 0), FALSE);
        EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, id, 0), 0);
        ASSERT_TRUE(PostMessageW(dialog, WM_NOTIFY, id, 0));
        PumpMessages();
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(state(), before);
    }
    notify(static_cast<UINT>(NM_RELEASEDCAPTURE), trackbar, oracle::kAlphatrack);
    EXPECT_EQ(state(), (State{WithAlpha(0xFF336699u, AlphaFromPosition(100)), 100, Number(oracle::kStartField)}))
        << "a notification with its header still counts";
}

// Arrow keys on the focused slider move it and it sends WM_VSCROLL: the field
// follows, the slot keeps the alpha of the last preset.
TEST_F(DialogTest, KeyboardMovesOfTheSliderChangeTheFieldOnly) {
    const oracle::Preset& p = PresetOf(oracle::k75pct);
    const ColourWord slot = WithAlpha(0, p.alpha);
    ClickButton(dialog, p.id);
    SetFocus(trackbar);
    ASSERT_EQ(GetFocus(), trackbar);
    SendMessageW(trackbar, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(trackbar, WM_KEYUP, VK_DOWN, 0);
    PumpMessages();
    EXPECT_EQ(state(), (State{slot, p.position + 1, Number(AlphaFromPosition(p.position + 1))}));
    SendMessageW(trackbar, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(trackbar, WM_KEYUP, VK_UP, 0);
    PumpMessages();
    EXPECT_EQ(state(), (State{slot, p.position, Number(AlphaFromPosition(p.position))}));
    SendMessageW(trackbar, WM_KEYDOWN, VK_END, 0);
    PumpMessages();
    EXPECT_EQ(state(), (State{slot, oracle::kSliderMax, Number(AlphaFromPosition(oracle::kSliderMax))}));
}

// Keys on the focused slider: it sends WM_VSCROLL at each, the field follows,
// and no NM_RELEASEDCAPTURE comes, so the slot keeps the last preset's alpha.
TEST_F(DialogTest, KeyboardMovesSendScrollsButNoRelease) {
    ClickButton(dialog, oracle::k75pct);
    SetFocus(trackbar);
    ASSERT_EQ(GetFocus(), trackbar);
    PumpMessages();
    MessageLog log;
    watchAlphaGroup(log);
    const struct {
        UINT message;
        WPARAM key;
        WPARAM scroll;
    } keys[] = {{WM_KEYDOWN, VK_DOWN, SB_LINEDOWN}, {WM_KEYUP, VK_DOWN, SB_ENDSCROLL},
                {WM_KEYDOWN, VK_NEXT, SB_PAGEDOWN}, {WM_KEYUP, VK_NEXT, SB_ENDSCROLL},
                {WM_KEYDOWN, VK_HOME, SB_TOP},      {WM_KEYDOWN, VK_END, SB_BOTTOM}};
    std::vector<Expect> expected;
    for (const auto& k : keys) {
        SendMessageW(trackbar, k.message, k.key, 0);
        PumpMessages();
        expected.push_back(Expect("slider", k.message).wParam(k.key).depth(0));
        Append(expected, ScrollIsShown(k.scroll, "slot 0xBF000000"));
    }
    EXPECT_TRUE(log.is(expected));
}

TEST_F(DialogTest, TypingInTheFieldChangesNeitherSliderNorSlot) {
    const oracle::Preset& p = PresetOf(oracle::k50pct);
    const ColourWord slot = WithAlpha(0, p.alpha);
    ClickButton(dialog, p.id);
    HWND field = item(oracle::kAlphaedit);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    for (wchar_t c : std::wstring(L"12")) SendMessageW(field, WM_CHAR, c, 0);
    PumpMessages();
    EXPECT_EQ(state(), (State{slot, p.position, L"12"}));
    SendMessageW(field, WM_CHAR, L'x', 0);
    PumpMessages();
    EXPECT_EQ(state(), (State{slot, p.position, L"12x"}));
}

// What is typed into the field reaches the dialog only as the field's own
// notifications, which send nothing to the slider and read nothing back.
TEST_F(DialogTest, TypingInTheFieldSendsTheDialogOnlyTheFieldsNotifications) {
    ClickButton(dialog, oracle::k50pct);
    HWND field = item(oracle::kAlphaedit);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    PumpMessages();
    MessageLog log;
    watchAlphaGroup(log);
    SendMessageW(field, WM_CHAR, L'9', 0);
    PumpMessages();
    const std::vector<Expect> expected = {
        Expect("field", WM_CHAR).wParam(L'9').depth(0),
        Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kAlphaedit, EN_UPDATE)).depth(1),
        Expect("dialog", WM_COMMAND).wParam(MAKEWPARAM(oracle::kAlphaedit, EN_CHANGE)).depth(1).after("slot 0x7F000000"),
    };
    EXPECT_TRUE(log.is(expected));
}

}  // namespace
