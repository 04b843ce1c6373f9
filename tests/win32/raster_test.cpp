// The line and the pixel words on real GDI+ bitmaps: what the lock hands the
// raster must come back out of the bitmap unchanged.
#include <gtest/gtest.h>

#include "platform/bitmaps.h"
#include "raster/draw_line.h"
#include "tests/oracle/line_model.h"
#include "tests/support/dialog_checks.h"
#include "tests/support/gdip_census.h"

namespace {

const ColourWord kCanary = 0x5AA5C33Cu;

class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartLibrariesOnce()) << "GDI+ did not start";
        ASSERT_TRUE(ReplaceGdipImports()) << "some GDI+ call is missing from the import table";
        Refill();
    }
    void TearDown() override {
        RefuseLocksWith(nullptr);
        DisposeBitmap(bitmap);
        bitmap = nullptr;
    }

    // A new bitmap with the canary in every pixel, for each case of a table.
    void Refill() {
        DisposeBitmap(bitmap);
        bitmap = CreateArgbBitmap(kWidth, kHeight);
        ASSERT_NE(bitmap, nullptr);
        WriteBitmapPixels(bitmap, Canaries());
    }

    static Pixels Canaries() {
        Pixels fill;
        fill.width = kWidth;
        fill.height = kHeight;
        fill.words.assign(static_cast<size_t>(kWidth) * kHeight, kCanary);
        return fill;
    }

    // The canary-filled bitmap with the line as the oracle's closed form has
    // it, written apart from the rasteriser under test.
    static Pixels Expected(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           ColourWord colour) {
        Pixels expected = Canaries();
        for (const line_model::Point& p : line_model::LinePixels(kWidth, kHeight, x0, y0, x1, y1)) {
            expected.at(p.x, p.y) = colour;
        }
        return expected;
    }

    // Odd sizes, so that a stride or a width mixed up with the other shows.
    static constexpr int kWidth = 37;
    static constexpr int kHeight = 23;
    GpBitmap* bitmap = nullptr;
};

TEST_F(BitmapTest, NewBitmapIsAllTransparentBlack) {
    GpBitmap* fresh = CreateArgbBitmap(kWidth, kHeight);
    ASSERT_NE(fresh, nullptr);
    const Pixels pixels = ReadBitmapPixels(fresh);
    DisposeBitmap(fresh);
    EXPECT_EQ(pixels.width, kWidth);
    EXPECT_EQ(pixels.height, kHeight);
    for (ColourWord word : pixels.words) ASSERT_EQ(word, 0u);
}

struct LineCase {
    const char* name;
    std::int32_t x0, y0, x1, y1;
    std::vector<std::pair<int, int>> written;  // exactly these pixels, in any order
};

TEST_F(BitmapTest, LineWritesItsPixelsAndLeavesEveryOtherPixelAlone) {
    const LineCase cases[] = {
        {"single point", 5, 7, 5, 7, {{5, 7}}},
        {"leftwards", 5, 7, 1, 7, {{5, 7}, {4, 7}, {3, 7}, {2, 7}, {1, 7}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow reversed", 4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {"steep", 0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
        {"left of the bitmap: column 0", -5, 10, -5, 14, {{0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 14}}},
        {"far corner clamped", 400, 500, 400, 500, {{kWidth - 1, kHeight - 1}}},
        {"bottom edge", 30, 100, 36, 90, {{30, 22}, {31, 22}, {32, 22}, {33, 22}, {34, 22}, {35, 22}, {36, 22}}},
    };
    const ColourWord colour = 0x80336699u;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Refill();
        ASSERT_EQ(DrawLine(bitmap, c.x0, c.y0, c.x1, c.y1, colour), 0);
        Pixels expected = Canaries();
        for (const auto& p : c.written) expected.at(p.first, p.second) = colour;
        const Pixels actual = ReadBitmapPixels(bitmap);
        expect::ExpectPixels(expected, actual, "the bitmap after the line");
    }
}

TEST_F(BitmapTest, LongClampedLinesMatchTheClosedForm) {
    const std::int32_t lines[][4] = {
        {10, 10, 500, 20}, {-40, -40, 80, 60}, {36, 0, 0, 22}, {-100, 5, -100, 5}, {18, -3, 18, 300},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
        Refill();
        DrawLine(bitmap, l[0], l[1], l[2], l[3], 0xFF112233u);
        const Pixels expected = Expected(l[0], l[1], l[2], l[3], 0xFF112233u);
        const Pixels actual = ReadBitmapPixels(bitmap);
        expect::ExpectPixels(expected, actual, "the bitmap after the line");
    }
}

// The premultiplied bitmap GDI+ makes from a graphics rounds these words on
// every ARGB lock; the program's bitmap has to keep them bit for bit.
TEST_F(BitmapTest, PartlyTransparentWordsReadBackExactly) {
    const ColourWord words[] = {0x7F336699u, 0x01C8C8C8u, 0x00FFFFFFu, 0x00123456u, 0xFE010203u, 0x80808080u};
    int x = 0;
    for (ColourWord word : words) DrawLine(bitmap, x, 3, x, 3, word), ++x;
    // A second lock and unlock must not round them either.
    DrawLine(bitmap, 30, 20, 30, 20, 0xFF000000u);
    const Pixels actual = ReadBitmapPixels(bitmap);
    for (int i = 0; i < static_cast<int>(sizeof words / sizeof words[0]); ++i) {
        EXPECT_SEEN(expect::Word(words[i]), expect::Word(actual.at(i, 3)), "the word read back", expect::At(i, 3));
    }
}

TEST_F(BitmapTest, NullBitmapWritesNothingAndReturnsZero) {
    EXPECT_EQ(DrawLine(nullptr, 0, 0, 5, 5, 0xFF000000u), 0);
    BitmapData data;
    EXPECT_FALSE(LockWholeBitmap(nullptr, kLockReadWrite, &data));
    EXPECT_EQ(data.Scan0, nullptr);
}

TEST_F(BitmapTest, FailedLockWritesNothingAndReturnsZero) {
    static GpBitmap* refused;
    refused = bitmap;
    const long writesBefore = WritesThroughRefusedLocks();
    ASSERT_TRUE(RefuseLocksWith([](GpBitmap* b) { return b == refused; }));
    EXPECT_EQ(DrawLine(bitmap, 0, 0, kWidth - 1, kHeight - 1, 0xFF000000u), 0);
    RefuseLocksWith(nullptr);
    EXPECT_EQ(WritesThroughRefusedLocks() - writesBefore, 0) << "bytes written through the failed lock's record";
    const Pixels actual = ReadBitmapPixels(bitmap);
    for (ColourWord word : actual.words) ASSERT_EQ(word, kCanary);
    // The refused lock must not have left the bitmap locked: a later line draws.
    DrawLine(bitmap, 1, 1, 1, 1, 0xFF000000u);
    EXPECT_EQ(ReadBitmapPixels(bitmap).at(1, 1), 0xFF000000u);
}

}  // namespace
