// Figures 1 to 3: the 18,191 lines of a whole run drawn through drawLine into Screen; the same
// 551,040 pixel writes replayed from a precomputed array, the limit (writes only: nothing is
// stepped or converted); and the same lines through SDL2's software renderer, a peer. Each
// stage's share is timed too, and the pixel stepping without drawLine's per-call work.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "bench/checks.h"
#include "bench/picture_check.h"
#include "bench/recorded_run.h"
#include "screen/line.h"
#include "screen/screen.h"

namespace bench {
namespace {

using Lines = std::span<const RecordedLine>;

Lines allLines() { return recordedRun().lines; }
Lines triangleLines() { return allLines().first(recordedRun().triangleLines); }
Lines patternLines() { return allLines().subspan(recordedRun().triangleLines); }

std::unique_ptr<screen::Screen> graphicsScreen() {
    auto target = std::make_unique<screen::Screen>();
    target->mode = screen::graphicsMode;
    return target;
}

// Each line in its colour, as setColor leaves it before the line.
void drawLines(screen::Screen& target, Lines lines) {
    for (const RecordedLine& line : lines) {
        target.currentColor = line.color;
        screen::drawLine(target, line.first, line.second);
    }
}

Picture pictureOf(const screen::Screen& target) { return {target.pixels.begin(), target.pixels.end()}; }

Picture drawnPicture(Lines lines) {
    const auto target = graphicsScreen();
    drawLines(*target, lines);
    return pictureOf(*target);
}

// The limit --------------------------------------------------------------------------------------

// One word per pixel write, offset << 4 | colour: a fifth less to read than separate arrays of
// offsets and colours, which makes the limit the harder one to meet.
using PixelWrites = std::vector<std::uint32_t>;

// The pixels of one line in the order drawLine steps them: from the left end point (the first one
// when both share a column), along the major axis, one pixel per step.
void orderAsDrawn(std::vector<screen::PixelPoint>& pixels, screen::PixelPoint from, screen::PixelPoint to) {
    if (from.x > to.x) std::swap(from, to);
    const bool flat = std::abs(to.y - from.y) < to.x - from.x;
    const bool downwards = to.y >= from.y;
    std::sort(pixels.begin(), pixels.end(), [&](screen::PixelPoint a, screen::PixelPoint b) {
        if (flat) return a.x < b.x;
        return downwards ? a.y < b.y : a.y > b.y;
    });
}

// Each line drawn alone on a blank screen, and whatever it changed within its end points' box
// read back: exactly the pixels that drawLine writes, in the order it writes them.
PixelWrites writesOf(Lines lines) {
    PixelWrites writes;
    const auto scratch = graphicsScreen();
    std::vector<screen::PixelPoint> pixels;
    for (const RecordedLine& line : lines) {
        screen::drawLine(*scratch, line.first, line.second, 15);
        const screen::PixelPoint from = line.from, to = line.to;
        const int left = std::max(0, std::min<int>(from.x, to.x));
        const int right = std::min(screen::width - 1, std::max<int>(from.x, to.x));
        const int top = std::max(0, std::min<int>(from.y, to.y));
        const int bottom = std::min(screen::height - 1, std::max<int>(from.y, to.y));
        pixels.clear();
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                if (scratch->pixel(x, y) == 0) continue;
                scratch->pixel(x, y) = 0;
                pixels.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
            }
        orderAsDrawn(pixels, from, to);
        for (const screen::PixelPoint p : pixels)
            writes.push_back(static_cast<std::uint32_t>(p.y * screen::width + p.x) << 4 | line.color);
    }
    return writes;
}

void replay(std::uint8_t* pixels, const PixelWrites& writes) {
    for (const std::uint32_t write : writes) pixels[write >> 4] = static_cast<std::uint8_t>(write & 15);
}

const PixelWrites& writesOfAll() {
    static const PixelWrites writes = writesOf(allLines());
    return writes;
}
const PixelWrites& writesOfTriangle() {
    static const PixelWrites writes = writesOf(triangleLines());
    return writes;
}
const PixelWrites& writesOfPattern() {
    static const PixelWrites writes = writesOf(patternLines());
    return writes;
}

// The peer --------------------------------------------------------------------------------------

struct PeerLine {
    int x1, y1, x2, y2;  // the converted end points
    Uint8 red, green, blue;
};

std::vector<PeerLine> peerLinesOf(Lines lines) {
    std::vector<PeerLine> peer;
    for (const RecordedLine& line : lines) {
        const std::uint32_t rgb = screen::defaultPalette[line.color];
        peer.push_back({line.from.x, line.from.y, line.to.x, line.to.y, static_cast<Uint8>(rgb >> 16),
                        static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb)});
    }
    return peer;
}

// A 640×480 surface with SDL's software renderer on it; SDL's line method as `lineMethod` says
// ("" leaves SDL's default).
class SoftwareCanvas {
public:
    SoftwareCanvas(Uint32 format, const char* lineMethod) {
        SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, lineMethod);
        surface = SDL_CreateRGBSurfaceWithFormat(0, screen::width, screen::height, 0, format);
        if (surface != nullptr && surface->format->palette != nullptr) {
            std::vector<SDL_Color> colours;
            for (const std::uint32_t rgb : screen::defaultPalette)
                colours.push_back({static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255});
            SDL_SetPaletteColors(surface->format->palette, colours.data(), 0, static_cast<int>(colours.size()));
        }
        if (surface != nullptr) renderer = SDL_CreateSoftwareRenderer(surface);
        SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, nullptr);
    }
    ~SoftwareCanvas() {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (surface != nullptr) SDL_FreeSurface(surface);
    }
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    bool ready() const { return renderer != nullptr; }

    void draw(const std::vector<PeerLine>& lines) {
        for (const PeerLine& line : lines) {
            SDL_SetRenderDrawColor(renderer, line.red, line.green, line.blue, SDL_ALPHA_OPAQUE);
            SDL_RenderDrawLine(renderer, line.x1, line.y1, line.x2, line.y2);
        }
        SDL_RenderFlush(renderer);
    }

    // How many pixels are not black.
    std::size_t litPixels() const {
        std::size_t lit = 0;
        const int bytes = surface->format->BytesPerPixel;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            for (int x = 0; x < surface->w * bytes; x += bytes) {
                Uint32 value = 0;
                for (int b = 0; b < bytes; ++b) value |= Uint32{row[x + b]} << (8 * b);
                lit += (value & 0x00FFFFFF) != 0 ? 1 : 0;
            }
        }
        return lit;
    }

private:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// The benchmarks ------------------------------------------------------------------------------------

void drawThroughDrawLine(benchmark::State& state, Lines lines) {
    const auto target = graphicsScreen();
    for (auto _ : state) {
        drawLines(*target, lines);
        benchmark::DoNotOptimize(target->pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines.size()));
}

void replayWrites(benchmark::State& state, const PixelWrites& writes) {
    const auto target = graphicsScreen();
    for (auto _ : state) {
        replay(target->pixels.data(), writes);
        benchmark::DoNotOptimize(target->pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(writes.size()));
}

void drawThroughSdl(benchmark::State& state, Uint32 format, const char* lineMethod) {
    const std::vector<PeerLine> lines = peerLinesOf(allLines());
    SoftwareCanvas canvas(format, lineMethod);
    if (!canvas.ready()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) canvas.draw(lines);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines.size()));
}

void LinesDrawLine(benchmark::State& state) { drawThroughDrawLine(state, allLines()); }
void LinesLimit(benchmark::State& state) { replayWrites(state, writesOfAll()); }
// The pixel stepping alone, from the converted end points (all on the screen): what drawLine
// adds to it is the conversion of singles, the checks and the bookkeeping of each call.
void LinesRasterizeLine(benchmark::State& state) {
    const auto target = graphicsScreen();
    for (auto _ : state) {
        for (const RecordedLine& line : allLines()) screen::rasterizeLine(*target, line.from, line.to, line.color);
        benchmark::DoNotOptimize(target->pixels.data());
        benchmark::ClobberMemory();
    }
}
void TriangleLinesDrawLine(benchmark::State& state) { drawThroughDrawLine(state, triangleLines()); }
void TriangleLinesLimit(benchmark::State& state) { replayWrites(state, writesOfTriangle()); }
void PatternLinesDrawLine(benchmark::State& state) { drawThroughDrawLine(state, patternLines()); }
void PatternLinesLimit(benchmark::State& state) { replayWrites(state, writesOfPattern()); }
// SDL's default line method (since 2.0.20) walks each line by Bresenham and hands the renderer
// its points; "2" uses the renderer's own line call. Both, and an indexed surface, are SDL as
// shipped; scripts/bench takes the fastest of the three as the peer.
void LinesSdlSoftwareArgb(benchmark::State& state) { drawThroughSdl(state, SDL_PIXELFORMAT_ARGB8888, ""); }
void LinesSdlSoftwareArgbLineMethod(benchmark::State& state) { drawThroughSdl(state, SDL_PIXELFORMAT_ARGB8888, "2"); }
void LinesSdlSoftwareIndex8(benchmark::State& state) { drawThroughSdl(state, SDL_PIXELFORMAT_INDEX8, ""); }

BENCHMARK(LinesDrawLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesRasterizeLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangleLinesDrawLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangleLinesLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternLinesDrawLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternLinesLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesSdlSoftwareArgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesSdlSoftwareArgbLineMethod)->Unit(benchmark::kMicrosecond);
BENCHMARK(LinesSdlSoftwareIndex8)->Unit(benchmark::kMicrosecond);

}  // namespace

bool checkLinePictures() {
    const RecordedRun& run = recordedRun();
    std::printf("check: the recorded run drew %zu lines, %zu in the triangle stage\n", run.lines.size(),
                run.triangleLines);

    // Outside the text cells that the program printed into after its first line (the pattern
    // prompt and its erasure, the final prompt), the lines alone make the program's final picture.
    const std::vector<TextCells> printedAfterFirstLine{{12, 1, 22}, {13, 1, 20}, {16, 32, 18}};
    const Picture lines = drawnPicture(allLines());
    if (!picturesMatch(run.pictures[finalPrompt], lines, printedAfterFirstLine, "lines-picture")) return false;
    std::printf("check: the lines' picture equals the program's final picture in all %zu pixels outside the %d "
                "text cells printed after the first line\n",
                comparedPixels(printedAfterFirstLine), 22 + 20 + 18);

    const std::vector<TextCells> patternPrompt{{12, 1, 22}, {13, 1, 20}};
    if (!picturesMatch(run.pictures[Wait::patternPrompt], drawnPicture(triangleLines()), patternPrompt,
                       "triangle-picture"))
        return false;
    std::printf("check: the triangle's lines equal the picture at the pattern prompt outside the prompt\n");

    const auto replayed = graphicsScreen();
    replay(replayed->pixels.data(), writesOfAll());
    if (!picturesMatch(lines, pictureOf(*replayed), {}, "limit-picture")) return false;
    std::printf("check: the limit's %zu pixel writes (%zu + %zu by stage) make the lines' picture exactly\n",
                writesOfAll().size(), writesOfTriangle().size(), writesOfPattern().size());

    SoftwareCanvas canvas(SDL_PIXELFORMAT_ARGB8888, "");
    if (!canvas.ready()) {
        std::fprintf(stderr, "SDL's software renderer: %s\n", SDL_GetError());
        return false;
    }
    canvas.draw(peerLinesOf(allLines()));
    const auto lit = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](std::uint8_t c) { return c != 0; }));
    std::printf("check: SDL's software renderer lit %zu pixels, drawLine %zu (SDL steps by its own rule)\n",
                canvas.litPixels(), lit);
    return canvas.litPixels() > lit / 2;
}

}  // namespace bench
