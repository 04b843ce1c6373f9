/*
 * Reads a file's fixed version through the Win32 version API, as dotted text and a packed 64-bit
 * value. Failures all leave through one helper, so callers see the same outcome whichever step
 * failed. The message box shows text from a shared buffer that each report overwrites.
 */
#include "version/version_report.h"

#include "version/version_text.h"

wchar_t VersionText[256] = {};

namespace {

ULONGLONG FailQuery(wchar_t* textOut) {
    if (textOut != nullptr) FormatFailedVersionText(textOut);
    SetLastError(ERROR_INVALID_DATA);
    return kVersionQueryFailed;
}

}  // namespace

ULONGLONG QueryFileVersion(const wchar_t* fileName, wchar_t* textOut) {
    DWORD unusedHandle = 0;
    const DWORD size = GetFileVersionInfoSizeW(fileName, &unusedHandle);
    if (size == 0) return FailQuery(textOut);

    void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (block == nullptr) return FailQuery(textOut);

    // A block that could not be filled fails at the root record below.
    GetFileVersionInfoW(fileName, 0, size, block);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        // Freed before FailQuery, so the last error set there is what the caller sees.
        GlobalFree(block);
        return FailQuery(textOut);
    }
    // info points into block, so both words are copied out before the free.
    const std::uint32_t ms = info->dwFileVersionMS;
    const std::uint32_t ls = info->dwFileVersionLS;
    if (textOut != nullptr) FormatVersionText(ms, ls, textOut);
    GlobalFree(block);
    return PackVersionResult(ms, ls);
}

void ShowGdiplusVersion() {
    QueryFileVersion(L"Gdiplus.dll", VersionText);
    MessageBoxW(nullptr, VersionText, L"GDIPlus version", MB_OK);
}
