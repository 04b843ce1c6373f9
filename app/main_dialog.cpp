#include "app/main_dialog.h"

#include "app/alpha.h"
#include "canvas/colour_slot.h"
#include "palette/alpha_slider.h"
#include "res/resource.h"
#include "version/version_report.h"

void ApplyAlpha() {
    const ColourWord colour = ReadColourSlot(hCanvas);
    WriteColourSlot(hCanvas, WithAlpha(colour, AlphaFromPosition(SliderPosition(hTrackbar))));
}

void ApplyPreset(HWND dialog, int id) {
    const AlphaPreset* preset = FindAlphaPreset(id);
    if (preset == nullptr) return;
    SetDlgItemInt(dialog, IDC_ALPHAEDIT, static_cast<UINT>(preset->numberShown), TRUE);
    // Setting the position by message sends no WM_VSCROLL, so the field keeps
    // the preset's number.
    SendMessageW(hTrackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(preset->position));
    ApplyAlpha();
}

void ShowSliderAlpha(HWND dialog) {
    SetDlgItemInt(dialog, IDC_ALPHAEDIT, AlphaFromPosition(SliderPosition(hTrackbar)), TRUE);
}

namespace {

// The slider starts at its top, and the field shows that position's alpha.
const std::uint32_t kStartPosition = 0;

void OnInitDialog(HWND dialog) {
    hCanvas = GetDlgItem(dialog, IDC_CANVAS);
    hTrackbar = GetDlgItem(dialog, IDC_ALPHATRACK);
    SendMessageW(hTrackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 255));
    SendMessageW(hTrackbar, TBM_SETPOS, TRUE, static_cast<LPARAM>(kStartPosition));
    SetDlgItemInt(dialog, IDC_ALPHAEDIT, AlphaFromPosition(kStartPosition), TRUE);
    WriteColourSlot(hCanvas, kOpaqueBlack);
}

// Only the id counts. Every id but "Check GDI+" goes to ApplyPreset, which
// knows the presets' ids and does nothing for any other: Enter (IDOK) and Esc
// (IDCANCEL) have no action and are swallowed, so neither ends the dialog.
void OnCommand(HWND dialog, int id) {
    if (id == IDC_CHECKGDIP) {
        ShowGdiplusVersion();
    } else {
        ApplyPreset(dialog, id);
    }
}

void OnNotify(const NMHDR* header) {
    // Any process can post WM_NOTIFY, and one posted with lParam 0 has no
    // header to read. A non-null pointer from another process cannot be told
    // from a real header by any Win32 program, so it is taken as it comes.
    if (header == nullptr) return;
    // Only the slider sends NM_RELEASEDCAPTURE here: it has let go of the mouse.
    if (header->code == static_cast<UINT>(NM_RELEASEDCAPTURE)) ApplyAlpha();
}

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            OnCommand(dialog, LOWORD(wParam));
            return TRUE;
        case WM_VSCROLL:
            ShowSliderAlpha(dialog);
            return FALSE;
        case WM_NOTIFY:
            OnNotify(reinterpret_cast<const NMHDR*>(lParam));
            return FALSE;
        case WM_CLOSE:
            EndDialog(dialog, 0);
            return FALSE;
    }
    return FALSE;
}
