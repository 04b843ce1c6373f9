// Draws a text with one of the fonts Windows gives message boxes, and prints
// which pixels the text inks, so that a test can look for that text, whole,
// on the screen:
//   lintrove_text_mask message|caption TEXT
// message: the message font (a box's text, drawn in the window-text colour);
// caption: the caption font (a frame's caption, in the caption-text colour).
// Prints "WIDTH HEIGHT RED GREEN BLUE" (the size drawn and the colour the
// system draws that text in), then HEIGHT rows of WIDTH characters: '#' where
// the text inks the pixel, '.' where it does not.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || (wcscmp(argv[1], L"message") != 0 && wcscmp(argv[1], L"caption") != 0)) {
        std::fprintf(stderr, "usage: lintrove_text_mask message|caption TEXT\n");
        return 2;
    }
    const bool caption = wcscmp(argv[1], L"caption") == 0;
    const wchar_t* text = argv[2];
    const int length = static_cast<int>(wcslen(text));

    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        std::fprintf(stderr, "SystemParametersInfoW(SPI_GETNONCLIENTMETRICS) failed: %lu\n", GetLastError());
        return 1;
    }
    HFONT font = CreateFontIndirectW(caption ? &metrics.lfCaptionFont : &metrics.lfMessageFont);
    HDC dc = CreateCompatibleDC(nullptr);
    if (font == nullptr || dc == nullptr) {
        std::fprintf(stderr, "no font or no device context\n");
        return 1;
    }
    SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    // Room on the right for a glyph that draws past its advance.
    const int width = size.cx + 8;
    const int height = size.cy;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        std::fprintf(stderr, "CreateDIBSection failed\n");
        return 1;
    }
    SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 0, 0, text, length);
    GdiFlush();

    const COLORREF colour = GetSysColor(caption ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT);
    std::printf("%d %d %d %d %d\n", width, height, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const DWORD p = pixels[y * width + x] & 0xFFFFFF;
            const int grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
            std::putchar(grey < 128 ? '#' : '.');
        }
        std::putchar('\n');
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(font);
    return 0;
}
