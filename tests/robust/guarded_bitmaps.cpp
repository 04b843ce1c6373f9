/*
 * Supplies the program's bitmaps from memory laid out here, with a no-access page on each side of
 * the pixels. UseGuardedBitmaps stores the options and installs the maker, which either refuses a
 * bitmap or builds one and records it in a shared list. Lookups search that list, and the final
 * release checks the filler bytes and frees the memory. The order matters: install before the
 * dialog opens, and release only after it has gone, since the bitmaps use this memory directly.
 */
#include "tests/robust/guarded_bitmaps.h"

#include "tests/oracle/facts.h"
#include "tests/support/gdip_census.h"

namespace {

const unsigned char kSlackByte = 0xA5;

GuardedBitmapOptions activeOptions;
long refused = 0;
std::vector<GuardedBitmap> made;

std::size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

GpBitmap* MakeGuardedBitmap(INT width, INT height) {
    const BitmapOwner owner = OwnerOfSize(width, height);
    if ((owner == BitmapOwner::Canvas && activeOptions.canvasCannotBeMade) ||
        (owner == BitmapOwner::Palette && activeOptions.paletteCannotBeMade)) {
        ++refused;
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;

    // Tight rows: the last byte of the last row is the last byte of the buffer.
    const INT stride = width * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const std::size_t page = PageSize();
    // Rounds up to whole pages, since protection works per page. A 12 x 12 bitmap needs 48 * 12 =
    // 576 bytes; with 4096-byte pages it gets one page and 3520 bytes of slack.
    const std::size_t dataBytes = (bytes + page - 1) / page * page;
    auto* region = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, dataBytes + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (region == nullptr) return nullptr;
    // VirtualProtect fails without somewhere to store the old protection, although the value is
    // not used here.
    DWORD previous = 0;
    VirtualProtect(region, page, PAGE_NOACCESS, &previous);
    VirtualProtect(region + page + dataBytes, page, PAGE_NOACCESS, &previous);

    unsigned char* data = region + page;
    GuardedBitmap guarded{};
    guarded.owner = owner;
    guarded.width = width;
    guarded.height = height;
    guarded.stride = stride;
    guarded.region = region;
    guarded.slackBytes = dataBytes - bytes;
    // Only one end can touch a guard page unless the size is a multiple of the page. With 3520
    // bytes of slack, AfterLastRow starts the pixels 3520 bytes in, so they end exactly at the
    // rear guard page.
    if (activeOptions.end == GuardedEnd::AfterLastRow) {
        guarded.slack = data;
        guarded.pixels = data + guarded.slackBytes;
    } else {
        guarded.pixels = data;
        guarded.slack = data + bytes;
    }
    FillMemory(guarded.slack, guarded.slackBytes, kSlackByte);
    ZeroMemory(guarded.pixels, bytes);  // a new bitmap's pixels are all 0

    // GDI+ works on the given buffer without copying or freeing it, so the region has to outlive
    // the bitmap.
    if (gdip::GdipCreateBitmapFromScan0(width, height, stride, PixelFormat32bppARGB, guarded.pixels,
                                        &guarded.bitmap) != Gdiplus::Ok ||
        guarded.bitmap == nullptr) {
        VirtualFree(region, 0, MEM_RELEASE);
        return nullptr;
    }
    made.push_back(guarded);
    return guarded.bitmap;
}

}  // namespace

BitmapOwner OwnerOfSize(INT width, INT height) {
    // Size is the only clue: whatever does not have the palette's exact size counts as the canvas.
    return width == oracle::kSwatchColumns && height == oracle::kSwatchRows ? BitmapOwner::Palette : BitmapOwner::Canvas;
}

bool UseGuardedBitmaps(const GuardedBitmapOptions& options) {
    activeOptions = options;
    return MakeBitmapsWith(MakeGuardedBitmap);
}

void UseOrdinaryBitmaps() { MakeBitmapsWith(nullptr); }

long BitmapsRefused() { return refused; }

const std::vector<GuardedBitmap>& GuardedBitmapsMade() { return made; }

const GuardedBitmap* FindGuardedBitmap(GpBitmap* bitmap) {
    for (const GuardedBitmap& guarded : made) {
        if (guarded.bitmap == bitmap) return &guarded;
    }
    return nullptr;
}

std::size_t ReleaseGuardedBitmaps() {
    std::size_t damaged = 0;
    for (const GuardedBitmap& guarded : made) {
        // The slack is read before its region is freed. Each byte that no longer holds the filler
        // counts as one damaged byte.
        for (std::size_t i = 0; i < guarded.slackBytes; ++i) {
            if (guarded.slack[i] != kSlackByte) ++damaged;
        }
        VirtualFree(guarded.region, 0, MEM_RELEASE);
    }
    made.clear();
    return damaged;
}

::testing::AssertionResult EverythingReleased() {
    // What is alive is noted before anything is released. The list is emptied whatever the result,
    // so the next case starts without old entries.
    const std::string alive = GdipObjectsAlive();
    UseOrdinaryBitmaps();
    const std::size_t damaged = ReleaseGuardedBitmaps();
    if (alive.empty() && damaged == 0) return ::testing::AssertionSuccess();
    std::string text;
    if (!alive.empty()) text = "alive after the dialog has gone: " + alive;
    if (damaged != 0) text += (text.empty() ? "" : "; ") + std::to_string(damaged) + " bytes written beside the pixel buffers";
    return ::testing::AssertionFailure() << text;
}
