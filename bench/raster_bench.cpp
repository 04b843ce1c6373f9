// The raster line's speed, in pixels per nanosecond, against SDL2's software
// line, a plain Bresenham and a loop that only stores the same pixels, on the
// same seeded lines. Before timing, it checks which lines SDL2 and the plain
// walk draw exactly as RasterLine does, and records that in the output's context.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/line_sets.h"
#include "raster/raster.h"

namespace {

using bench::Line;
using bench::LineKind;

const std::uint32_t kSeed = 0x4C696E74u;
const std::size_t kLinesPerSet = 1024;
// Partly transparent, so a contender that blended instead of storing would show.
const ColourWord kInk = 0xC0336699u;
const std::int32_t kSizes[] = {384, 8192};

// A zeroed size x size ARGB surface whose rows are packed.
class Canvas {
public:
    explicit Canvas(std::int32_t size)
        : size_(size), words_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {}
    Surface surface() { return Surface{size_, size_, size_ * 4, words_.data()}; }
    ColourWord* words() { return words_.data(); }
    std::int32_t size() const { return size_; }
    bool AllZero() const {
        return std::all_of(words_.begin(), words_.end(), [](ColourWord w) { return w == 0; });
    }

private:
    std::int32_t size_;
    std::vector<ColourWord> words_;
};

// SDL2's software renderer drawing straight into the canvas's memory: an
// ARGB8888 surface over the same words, blending off, so a line stores kInk.
class SdlLines {
public:
    explicit SdlLines(Canvas& canvas) {
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(canvas.words(), canvas.size(), canvas.size(),
                                                      32, canvas.size() * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (renderer_ == nullptr) {
            std::fprintf(stderr, "raster_bench: SDL2 software renderer: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, (kInk >> 16) & 0xFF, (kInk >> 8) & 0xFF, kInk & 0xFF,
                               kInk >> 24);
    }
    ~SdlLines() {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    SdlLines(const SdlLines&) = delete;
    SdlLines& operator=(const SdlLines&) = delete;

    void Draw(const Line& l) { SDL_RenderDrawLine(renderer_, l.x0, l.y0, l.x1, l.y1); }
    // Runs whatever the renderer has queued, so a timing includes the drawing.
    void Flush() { SDL_RenderFlush(renderer_); }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

struct LineSet {
    Canvas* canvas;
    SdlLines* sdl;
    LineKind kind;
    std::vector<Line> lines;
    std::vector<std::uint32_t> indices;  // the store-only loop's pixels
    std::int64_t pixels;
};

// What one draw wrote on an all-zero canvas: the words near the line (two
// pixels either side of the ideal line on every step of its major axis),
// cleared again as they are read. A write further off stays on the canvas,
// where the check of the whole canvas after the set finds it.
struct Written {
    std::vector<std::uint32_t> indices;  // sorted
    bool allInk = true;
};

Written CollectWritten(Canvas& canvas, const Line& l) {
    Written written;
    const std::int32_t size = canvas.size();
    const std::int32_t dx = l.x1 - l.x0;
    const std::int32_t dy = l.y1 - l.y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int32_t n = xMajor ? std::abs(dx) : std::abs(dy);
    for (std::int32_t i = 0; i <= n; ++i) {
        const std::int32_t major = (xMajor ? l.x0 : l.y0) + (xMajor ? (dx < 0 ? -i : i) : (dy < 0 ? -i : i));
        const std::int64_t minorDelta = xMajor ? dy : dx;
        const std::int32_t ideal =
            (xMajor ? l.y0 : l.x0) +
            static_cast<std::int32_t>(n == 0 ? 0 : (minorDelta * i + (minorDelta >= 0 ? n / 2 : -n / 2)) / n);
        for (std::int32_t minor = std::max(0, ideal - 2); minor <= std::min(size - 1, ideal + 2); ++minor) {
            const std::int32_t x = xMajor ? major : minor;
            const std::int32_t y = xMajor ? minor : major;
            const std::uint32_t index = static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(size) +
                                        static_cast<std::uint32_t>(x);
            ColourWord& word = canvas.words()[index];
            if (word == 0) continue;
            if (word != kInk) written.allInk = false;
            written.indices.push_back(index);
            word = 0;
        }
    }
    std::sort(written.indices.begin(), written.indices.end());
    return written;
}

// Lines of the set that the contender draws exactly as RasterLine does: the
// same words, all of them kInk, and nothing written elsewhere.
template <typename Draw>
std::string Agreement(LineSet& set, Draw draw) {
    Canvas& canvas = *set.canvas;
    std::size_t agreeing = 0;
    std::string firstDifference;
    for (const Line& l : set.lines) {
        RasterLine(canvas.surface(), l.x0, l.y0, l.x1, l.y1, kInk);
        const Written project = CollectWritten(canvas, l);
        draw(l);
        const Written other = CollectWritten(canvas, l);
        if (other.indices == project.indices && other.allInk && project.allInk &&
            static_cast<std::int64_t>(project.indices.size()) == bench::PixelsOf(l)) {
            ++agreeing;
        } else if (firstDifference.empty()) {
            firstDifference = " (first: " + std::to_string(l.x0) + "," + std::to_string(l.y0) + "->" +
                              std::to_string(l.x1) + "," + std::to_string(l.y1) + ": " +
                              std::to_string(other.indices.size()) + " vs " +
                              std::to_string(project.indices.size()) + " pixels)";
        }
    }
    std::string result = std::to_string(agreeing) + "/" + std::to_string(set.lines.size());
    if (!canvas.AllZero()) {
        result += " stray writes";
        std::fill_n(canvas.words(), static_cast<std::size_t>(canvas.size()) * canvas.size(), 0u);
    }
    return result + firstDifference;
}

void CountPixels(benchmark::State& state, const LineSet& set) {
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(set.pixels),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BenchProject(benchmark::State& state, LineSet* set) {
    const Surface surface = set->canvas->surface();
    for (auto _ : state) {
        for (const Line& l : set->lines) RasterLine(surface, l.x0, l.y0, l.x1, l.y1, kInk);
        benchmark::ClobberMemory();
    }
    CountPixels(state, *set);
}

void BenchSdl(benchmark::State& state, LineSet* set) {
    for (auto _ : state) {
        for (const Line& l : set->lines) set->sdl->Draw(l);
        set->sdl->Flush();
        benchmark::ClobberMemory();
    }
    CountPixels(state, *set);
}

void BenchPlain(benchmark::State& state, LineSet* set) {
    const Surface surface = set->canvas->surface();
    for (auto _ : state) {
        for (const Line& l : set->lines) bench::PlainBresenham(surface, l.x0, l.y0, l.x1, l.y1, kInk);
        benchmark::ClobberMemory();
    }
    CountPixels(state, *set);
}

void BenchStoreOnly(benchmark::State& state, LineSet* set) {
    ColourWord* words = set->canvas->words();
    for (auto _ : state) {
        for (const std::uint32_t index : set->indices) words[index] = kInk;
        benchmark::ClobberMemory();
    }
    CountPixels(state, *set);
}

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "raster_bench: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_version sdlVersion;
    SDL_GetVersion(&sdlVersion);
    benchmark::AddCustomContext("sdl2", std::to_string(sdlVersion.major) + "." +
                                            std::to_string(sdlVersion.minor) + "." +
                                            std::to_string(sdlVersion.patch));

    std::vector<std::unique_ptr<Canvas>> canvases;
    std::vector<std::unique_ptr<SdlLines>> sdls;
    std::vector<std::unique_ptr<LineSet>> sets;
    for (const std::int32_t size : kSizes) {
        canvases.push_back(std::make_unique<Canvas>(size));
        sdls.push_back(std::make_unique<SdlLines>(*canvases.back()));
        for (const LineKind kind : bench::kAllKinds) {
            auto set = std::make_unique<LineSet>();
            set->canvas = canvases.back().get();
            set->sdl = sdls.back().get();
            set->kind = kind;
            set->lines = bench::MakeLines(kind, size, kLinesPerSet, kSeed);
            set->indices = bench::PixelIndices(set->lines, size);
            set->pixels = bench::PixelsOf(set->lines);
            sets.push_back(std::move(set));
        }
    }

    for (auto& set : sets) {
        const std::string where = std::to_string(set->canvas->size()) + "/" + bench::KindName(set->kind);
        SdlLines* sdl = set->sdl;
        const Surface surface = set->canvas->surface();
        benchmark::AddCustomContext("agree/sdl2/" + where, Agreement(*set, [sdl](const Line& l) {
                                        sdl->Draw(l);
                                        sdl->Flush();
                                    }));
        benchmark::AddCustomContext("agree/plain/" + where, Agreement(*set, [surface](const Line& l) {
                                        bench::PlainBresenham(surface, l.x0, l.y0, l.x1, l.y1, kInk);
                                    }));
        benchmark::AddCustomContext("pixels/" + where, std::to_string(set->pixels));

        benchmark::RegisterBenchmark(("project/" + where).c_str(), BenchProject, set.get());
        benchmark::RegisterBenchmark(("sdl2/" + where).c_str(), BenchSdl, set.get());
        benchmark::RegisterBenchmark(("plain/" + where).c_str(), BenchPlain, set.get());
        benchmark::RegisterBenchmark(("store-only/" + where).c_str(), BenchStoreOnly, set.get());
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sets.clear();
    sdls.clear();
    SDL_Quit();
    return 0;
}
