// Fuzzes the raster core: a surface (size, stride padded or short, empty ones
// included) and a run of lines, pixel writes and pixel reads decoded from the
// input, on a heap buffer of exactly height * stride bytes so that AddressSanitizer
// stops any byte touched outside it. After every operation the whole buffer is
// compared with a shadow copy that the closed-form line and the column rule
// update; any difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/raster.h"
#include "tests/oracle/line_model.h"

namespace {

// Reads the input front to back; past its end every read gives 0.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return w;
    }
    // Mostly small values around a 64-pixel surface; a marker byte brings in
    // any 32-bit value, for the far-outside points and the wrapping columns.
    std::int32_t Coordinate() {
        const std::uint8_t b = Byte();
        if (b < 0xF8) return static_cast<std::int32_t>(b) - 64;
        return static_cast<std::int32_t>(Word());
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] void Fail(const char* what, std::int32_t a, std::int32_t b, std::int32_t c,
                       std::int32_t d) {
    std::fprintf(stderr, "raster mismatch: %s (%d, %d, %d, %d)\n", what, a, b, c, d);
    std::abort();
}

// Where the 32-bit byte offset 4 * x of a column puts its word within the row,
// or -1 when that offset is not below the stride.
std::int64_t ColumnWord(std::int32_t x, std::int32_t stride) {
    const std::uint32_t offset = static_cast<std::uint32_t>(x) * 4u;
    return offset < static_cast<std::uint32_t>(stride) ? static_cast<std::int64_t>(offset / 4) : -1;
}

const int kMaxOperations = 96;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const std::int32_t width = in.Byte() % 65;
    const std::int32_t height = in.Byte() % 65;
    // Stride in words: the row's own width, up to 8 words more, or fewer (at least 1).
    const std::int32_t delta = static_cast<std::int8_t>(in.Byte()) % 9;
    const std::int32_t strideWords = width + delta > 0 ? width + delta : 1;
    const std::int32_t stride = strideWords * 4;
    const std::uint32_t fillSeed = in.Byte();

    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    std::vector<ColourWord> shadow(bytes / 4);
    for (std::size_t i = 0; i < shadow.size(); ++i) {
        shadow[i] = static_cast<ColourWord>((i + 1) * 0x9E3779B1u) ^ (fillSeed * 0x01010101u);
    }
    if (bytes != 0) std::memcpy(buffer.get(), shadow.data(), bytes);
    const Surface surface{width, height, stride, buffer.get()};

    for (int op = 0; op < kMaxOperations && !in.empty(); ++op) {
        const std::uint8_t kind = in.Byte() % 4;
        if (kind <= 1) {
            const std::int32_t x0 = in.Coordinate(), y0 = in.Coordinate();
            const std::int32_t x1 = in.Coordinate(), y1 = in.Coordinate();
            const ColourWord colour = in.Word();
            RasterLine(surface, x0, y0, x1, y1, colour);
            const std::vector<line_model::Point> line =
                line_model::LinePixels(width, height, x0, y0, x1, y1);
            for (const line_model::Point& p : line) {
                if (line_model::StoredColumn(p.x, stride)) {
                    shadow[static_cast<std::size_t>(p.y) * strideWords + p.x] = colour;
                }
            }
            if (bytes != 0 && std::memcmp(buffer.get(), shadow.data(), bytes) != 0) {
                Fail("line", x0, y0, x1, y1);
            }
        } else {
            // The caller's duty: a row inside the surface. None exists without rows.
            const std::int32_t x = in.Coordinate();
            const std::uint8_t rowByte = in.Byte();
            if (height == 0) continue;
            const std::int32_t y = rowByte % height;
            const std::int64_t word = ColumnWord(x, stride);
            const std::size_t index = static_cast<std::size_t>(y) * strideWords +
                                      static_cast<std::size_t>(word < 0 ? 0 : word);
            if (kind == 2) {
                const ColourWord colour = in.Word();
                WritePixel(x, y, buffer.get(), stride, colour);
                if (word >= 0) shadow[index] = colour;
                if (std::memcmp(buffer.get(), shadow.data(), bytes) != 0) Fail("write", x, y, 0, 0);
            } else {
                const ColourWord expected = word >= 0 ? shadow[index] : 0u;
                if (ReadPixel(x, y, buffer.get(), stride) != expected) Fail("read", x, y, 0, 0);
            }
        }
    }
    return 0;
}
