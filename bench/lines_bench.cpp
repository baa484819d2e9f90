// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The line figures: the 18,191 lines of a whole run drawn through drawLine into Screen; the
// reference, the same 551,040 pixel writes, computed from the stepping rule's closed form,
// replayed from an array (nothing stepped or converted), flat, with one loop per line, and
// unrolled by 16; the store limit, as many byte stores with no loads; and the same lines through
// SDL2's software renderer, a peer. Each stage's share is timed too, and the pixel stepping
// without drawLine's per-call work.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/checks.h"
#include "bench/picture_check.h"
#include "bench/recorded_run.h"
#include "bench/sampling.h"
#include "platform/platform.h"
#include "runtime/run_trace.h"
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

// Calls draw(line, first, second) for each line, its end points in the forms of the program's
// own calls, where they are constants: integers to integers in the triangle stage, integers to
// singles after it (recordedRun's lines keep that order). Tested at run time for each line, the
// forms cost the harness branches that no call of the program makes.
template <class Draw>
void forEachLineInItsForm(Lines lines, Draw&& draw) {
    const auto toSingles =
        std::find_if(lines.begin(), lines.end(), [](const RecordedLine& line) { return line.second.isSingle; });
    const auto integers = [](screen::LinePoint point) { return screen::LinePoint::integers(point.x, point.y); };
    for (const RecordedLine& line : Lines(lines.begin(), toSingles))
        draw(line, integers(line.first), integers(line.second));
    for (const RecordedLine& line : Lines(toSingles, lines.end()))
        draw(line, integers(line.first), screen::LinePoint::singles(line.second.singleX, line.second.singleY));
}

// Each line in its colour, as setColor leaves it before the line.
void drawLines(screen::Screen& target, Lines lines) {
    forEachLineInItsForm(lines, [&](const RecordedLine& line, screen::LinePoint first, screen::LinePoint second) {
        target.currentColor = line.color;
        screen::drawLine(target, first, second);
    });
}

Picture pictureOf(const screen::Screen& target) { return {target.pixels.begin(), target.pixels.end()}; }

Picture drawnPicture(Lines lines) {
    const auto target = graphicsScreen();
    drawLines(*target, lines);
    return pictureOf(*target);
}

// The reference ---------------------------------------------------------------------------------

// One word per pixel write, offset << 4 | colour: a fifth less to read than separate arrays of
// offsets and colours, which makes the reference the harder one to meet.
using PixelWrites = std::vector<std::uint32_t>;

struct Replay {
    PixelWrites writes;                      // every line's pixels, in drawing order
    std::vector<std::uint32_t> lineLengths;  // how many of them each line has, in order
};

// The pixels of a line between on-screen end points A and B (A the left one) from the closed form
// of the stepping rule, not from drawLine: pixel i of a flat line (|dy| < dx) is
// (A.x + i, A.y + s·⌊(4·i·|dy| + 3·dx) / (4·dx)⌋), pixel j of a steep one
// (A.x + ⌊(4·j·dx + 3·|dy|) / (4·|dy|)⌋, A.y + s·j), s the sign of dy.
void appendClosedForm(PixelWrites& writes, screen::PixelPoint a, screen::PixelPoint b, std::uint8_t color) {
    if (a.x > b.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int m = std::abs(b.y - a.y);
    const int s = b.y < a.y ? -1 : 1;
    const auto write = [&](int x, int y) {
        writes.push_back(static_cast<std::uint32_t>(y * screen::width + x) << 4 | color);
    };
    if (m < dx) {
        for (int i = 0; i <= dx; ++i) write(a.x + i, a.y + s * ((4 * i * m + 3 * dx) / (4 * dx)));
    } else if (m == 0) {
        write(a.x, a.y);  // equal end points
    } else {
        for (int j = 0; j <= m; ++j) write(a.x + (4 * j * dx + 3 * m) / (4 * m), a.y + s * j);
    }
}

bool bothOnScreen(const RecordedLine& line) {
    const auto on = [](screen::PixelPoint p) {
        return p.x >= 0 && p.x < screen::width && p.y >= 0 && p.y < screen::height;
    };
    return on(line.from) && on(line.to);
}

// Every line of the program lies on the screen (checkLinePictures makes sure), so no clipping.
Replay replayOf(Lines lines) {
    Replay replay;
    for (const RecordedLine& line : lines) {
        const std::size_t before = replay.writes.size();
        appendClosedForm(replay.writes, line.from, line.to, line.color);
        replay.lineLengths.push_back(static_cast<std::uint32_t>(replay.writes.size() - before));
    }
    return replay;
}

void write(std::uint8_t* pixels, std::uint32_t pixelWrite) {
    pixels[pixelWrite >> 4] = static_cast<std::uint8_t>(pixelWrite & 15);
}

// The replays start on a 64-byte boundary each, so that where their loops lie does not change
// with the rest of the program: in one build the flat replay's loop, left where the linker put
// it, crossed a cache line's end and took from 7 % less to 16 % more time than aligned, as the
// machine's load went, which moved every ratio to the reference with an unrelated change.
[[gnu::noinline, gnu::aligned(64)]] void replayFlat(std::uint8_t* pixels, const Replay& replay) {
    for (const std::uint32_t pixelWrite : replay.writes) write(pixels, pixelWrite);
}

// One loop per line: the exit that ends each line's loop is what any drawer of whole lines pays
// at least once a line, with the same writes.
[[gnu::noinline, gnu::aligned(64)]] void replayPerLine(std::uint8_t* pixels, const Replay& replay) {
    const std::uint32_t* next = replay.writes.data();
    for (const std::uint32_t length : replay.lineLengths) {
        for (std::uint32_t i = 0; i < length; ++i) write(pixels, next[i]);
        next += length;
        __asm__ volatile("" : "+r"(next));  // keeps the loops apart: no merging them into one
    }
}

// Sixteen writes a turn: the flat replay's own loop overhead, taken away.
[[gnu::noinline, gnu::aligned(64)]] void replayUnrolled(std::uint8_t* pixels, const Replay& replay) {
    constexpr std::size_t perTurn = 16;
    const std::size_t count = replay.writes.size();
    const std::uint32_t* const writes = replay.writes.data();
    std::size_t i = 0;
    for (; i + perTurn <= count; i += perTurn) {
#pragma GCC unroll 16
        for (std::size_t k = 0; k < perTurn; ++k) write(pixels, writes[i + k]);
    }
    for (; i < count; ++i) write(pixels, writes[i]);
}

// The bound of drawLine's own work -----------------------------------------------------------

// What drawLine does for each of the figures' lines besides its pixels, step for step as line.h
// and line.cpp do it: a call out of line, both end points tested on the screen, the trace
// tested, lastPoint and pictureChanged set, and the platform's hook after the pixels; then
// `count` writes replayed from `writes` in place of the stepping. None of the tests can fail on
// these lines (checkLinePictures makes sure), but each is made, as drawLine makes it.
[[gnu::noinline]] void lineWorkReplaying(screen::Screen& target, screen::PixelPoint from, screen::PixelPoint to,
                                         const std::uint32_t* writes, std::uint32_t count) {
    const auto onScreen = [](screen::PixelPoint p) {
        return static_cast<std::uint16_t>(p.x) < screen::width && static_cast<std::uint16_t>(p.y) < screen::height;
    };
    if (!onScreen(from) || !onScreen(to) || runtime::runTrace) throw std::logic_error("a line to clip or trace");
    target.lastPoint = to;
    target.pictureChanged = true;
    std::uint8_t* const pixels = target.pixels.data();
    for (std::uint32_t i = 0; i < count; ++i) write(pixels, writes[i]);
    if (!platform::continueAfterLine(pixels)) throw std::logic_error("the platform asked to stop");
}

// Each line's end points converted as drawLine converts them (all in one range test, else one
// by one), the mode checked, then lineWorkReplaying with the line's own writes from `replay`:
// drawLine with a stepping that costs what replaying its writes costs. With an empty replay's
// lengths, drawLine's work alone.
void drawLinesReplaying(screen::Screen& target, Lines lines, const Replay& replay) {
    const std::uint32_t* next = replay.writes.data();
    const runtime::SourceLocation where = runtime::SourceLocation::current();
    forEachLineInItsForm(lines, [&](const RecordedLine& line, screen::LinePoint first, screen::LinePoint second) {
        target.currentColor = line.color;
        screen::PixelPoint from, to;
        if (screen::detail::convertsInRange(first) && screen::detail::convertsInRange(second) &&
            target.mode == screen::graphicsMode) {
            from = screen::detail::convertedInRange(first);
            to = screen::detail::convertedInRange(second);
        } else {
            from = screen::detail::toPixelPoint(first, where);
            if (target.mode != screen::graphicsMode) throw std::logic_error("text mode");
            to = screen::detail::toPixelPoint(second, where);
        }
        const std::uint32_t count = replay.lineLengths[static_cast<std::size_t>(&line - lines.data())];
        lineWorkReplaying(target, from, to, next, count);
        next += count;
    });
}

// The lines' replay with no writes: each line's length 0.
Replay emptyReplayOf(Lines lines) {
    Replay replay;
    replay.lineLengths.assign(lines.size(), 0);
    return replay;
}

const Replay& replayOfAll() {
    static const Replay replay = replayOf(allLines());
    return replay;
}
const Replay& replayOfTriangle() {
    static const Replay replay = replayOf(triangleLines());
    return replay;
}
const Replay& replayOfPattern() {
    static const Replay replay = replayOf(patternLines());
    return replay;
}
const Replay& noWrites() {
    static const Replay replay = emptyReplayOf(allLines());
    return replay;
}

// Each line drawn alone through drawLine on a blank screen sets exactly the closed form's pixels
// (the whole pictures could hide a difference under a later line); both stay within the box of
// the line's end points, on the screen.
bool closedFormMatchesEachLine() {
    const auto scratch = graphicsScreen();
    PixelWrites writes;
    for (const RecordedLine& line : allLines()) {
        screen::drawLine(*scratch, line.first, line.second, 15);
        writes.clear();
        appendClosedForm(writes, line.from, line.to, 15);
        bool all = true;
        for (const std::uint32_t write : writes) {
            all = all && scratch->pixels[write >> 4] == 15;
            scratch->pixels[write >> 4] = 0;
        }
        // drawLine sets nothing outside its end points' box
        for (int y = std::min(line.from.y, line.to.y); y <= std::max(line.from.y, line.to.y); ++y)
            for (int x = std::min(line.from.x, line.to.x); x <= std::max(line.from.x, line.to.x); ++x)
                all = all && scratch->pixel(x, y) == 0;
        if (!all) {
            std::fprintf(stderr, "the line (%d, %d)-(%d, %d) differs from its closed form\n", line.from.x, line.from.y,
                         line.to.x, line.to.y);
            return false;
        }
    }
    return true;
}

// The store limit: as many byte stores as the reference makes, and nothing else, no load among them:
// eight a turn, one row apart so that the compiler cannot merge them, the empty asm hiding the
// offset's progression so that it cannot turn them into vector stores either.
void storeOnly(std::uint8_t* pixels, std::size_t count) {
    constexpr std::size_t perTurn = 8;
    constexpr std::size_t lastStart = std::size_t{screen::width} * (screen::height - perTurn);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count / perTurn; ++i) {
        for (std::size_t k = 0; k < perTurn; ++k) pixels[offset + k * screen::width] = static_cast<std::uint8_t>(k);
        offset = offset == lastStart ? 0 : offset + 1;
        __asm__ volatile("" : "+r"(offset));
    }
}

// The peer --------------------------------------------------------------------------------------

struct PeerLine {
    int x1, y1, x2, y2;  // the converted end points
    Uint8 red, green, blue;
};

std::vector<PeerLine> peerLinesOf(Lines lines) {
    std::vector<PeerLine> peer;
    for (const RecordedLine& line : lines) {
        const std::uint32_t rgb = platform::defaultPalette[line.color];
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
            for (const std::uint32_t rgb : platform::defaultPalette)
                colours.push_back(
                    {static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255});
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
            const auto* row = static_cast<const Uint8*>(surface->pixels) +
                              static_cast<std::ptrdiff_t>(y) * surface->pitch;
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

// The targets ----------------------------------------------------------------------------------

// Each target draws into a screen of its own, kept for the process: allocating it per run would
// time the page faults of a fresh picture.
screen::Screen& screenFor(const char* name) {
    static std::vector<std::pair<const char*, std::unique_ptr<screen::Screen>>> screens;
    for (auto& [owner, target] : screens)
        if (owner == name) return *target;
    screens.emplace_back(name, graphicsScreen());
    return *screens.back().second;
}

Target drawLineTarget(const char* name, Lines lines) {
    screen::Screen& target = screenFor(name);
    return {name,
            [&target, lines] {
                drawLines(target, lines);
                keep(target.pixels.data());
            },
            {}};
}

Target lineWorkTarget(const char* name, const Replay& replay) {
    screen::Screen& target = screenFor(name);
    return {name,
            [&target, &replay] {
                drawLinesReplaying(target, allLines(), replay);
                keep(target.pixels.data());
            },
            {}};
}

Target replayTarget(const char* name, const Replay& replay, void (*replayer)(std::uint8_t*, const Replay&)) {
    screen::Screen& target = screenFor(name);
    return {name,
            [&target, &replay, replayer] {
                replayer(target.pixels.data(), replay);
                keep(target.pixels.data());
            },
            {}};
}

// SDL's default line method (since 2.0.20) walks each line by Bresenham and hands the renderer
// its points; "2" uses the renderer's own line call. Both, and an indexed surface, are SDL as
// shipped; the report takes the fastest of the three in each round as the peer.
Target sdlTarget(const char* name, Uint32 format, const char* lineMethod) {
    static std::vector<std::unique_ptr<SoftwareCanvas>> canvases;
    static const std::vector<PeerLine> lines = peerLinesOf(allLines());
    canvases.push_back(std::make_unique<SoftwareCanvas>(format, lineMethod));
    SoftwareCanvas& canvas = *canvases.back();
    if (!canvas.ready()) throw std::runtime_error(std::string("SDL's software renderer: ") + SDL_GetError());
    return {name, [&canvas] { canvas.draw(lines); }, {}};
}

}  // namespace

std::vector<Target> lineTargets() {
    screen::Screen& stepped = screenFor("LinesRasterizeLine");
    screen::Screen& stored = screenFor("LinesStoreLimit");
    return {
        drawLineTarget("LinesDrawLine", allLines()),
        drawLineTarget("TriangleLinesDrawLine", triangleLines()),
        drawLineTarget("PatternLinesDrawLine", patternLines()),
        // The pixel stepping alone, from the converted end points (all on the screen): what
        // drawLine adds to it is the conversion of singles, the checks and each call's bookkeeping.
        {"LinesRasterizeLine",
         [&stepped] {
             for (const RecordedLine& line : allLines()) screen::rasterizeLine(stepped, line.from, line.to, line.color);
             keep(stepped.pixels.data());
         },
         {}},
        // drawLine's work with each line's writes replayed in place of its stepping, and alone.
        lineWorkTarget("LinesWorkReplayed", replayOfAll()),
        lineWorkTarget("LinesWorkAlone", noWrites()),
        replayTarget("LinesReference", replayOfAll(), replayFlat),
        replayTarget("TriangleLinesReference", replayOfTriangle(), replayFlat),
        replayTarget("PatternLinesReference", replayOfPattern(), replayFlat),
        replayTarget("LinesReferencePerLine", replayOfAll(), replayPerLine),
        replayTarget("LinesReferenceUnrolled", replayOfAll(), replayUnrolled),
        {"LinesStoreLimit",
         [&stored] {
             storeOnly(stored.pixels.data(), replayOfAll().writes.size());
             keep(stored.pixels.data());
         },
         {}},
        sdlTarget("LinesSdlSoftwareArgb", SDL_PIXELFORMAT_ARGB8888, ""),
        sdlTarget("LinesSdlSoftwareArgbLineMethod", SDL_PIXELFORMAT_ARGB8888, "2"),
        sdlTarget("LinesSdlSoftwareIndex8", SDL_PIXELFORMAT_INDEX8, ""),
    };
}

bool checkLinePictures() {
    const RecordedRun& run = recordedRun();
    std::printf("check: the recorded run drew %zu lines, %zu in the triangle stage\n", run.lines.size(),
                run.triangleLines);

    // Outside the text cells that the program printed into after its first line (the pattern
    // prompt and its erasure, the final prompt), the lines alone make the program's final picture.
    const std::vector<TextCells> printedAfterFirstLine{{12, 1, 22}, {13, 1, 20}, {16, 32, 18}};
    const Picture lines = drawnPicture(allLines());
    if (!picturesMatch(run.pictures[finalPrompt], lines, printedAfterFirstLine, "lines-picture")) return false;
    std::printf(
        "check: the lines' picture equals the program's final picture in all %zu pixels outside the %d "
        "text cells printed after the first line\n",
        comparedPixels(printedAfterFirstLine), 22 + 20 + 18);

    const std::vector<TextCells> patternPrompt{{12, 1, 22}, {13, 1, 20}};
    if (!picturesMatch(run.pictures[Wait::patternPrompt], drawnPicture(triangleLines()), patternPrompt,
                       "triangle-picture"))
        return false;
    std::printf("check: the triangle's lines equal the picture at the pattern prompt outside the prompt\n");

    const auto commonPath = [](const RecordedLine& line) {
        return screen::detail::convertsInRange(line.first) && screen::detail::convertsInRange(line.second);
    };
    if (!std::all_of(run.lines.begin(), run.lines.end(), commonPath)) {
        std::fprintf(stderr, "a line of the run fails drawLine's range test for its singles\n");
        return false;
    }
    if (!std::all_of(run.lines.begin(), run.lines.end(), bothOnScreen)) {
        std::fprintf(stderr, "a line of the run has an end point off the screen: the reference does not clip\n");
        return false;
    }
    if (!closedFormMatchesEachLine()) return false;
    const std::pair<const char*, void (*)(std::uint8_t*, const Replay&)> replayers[] = {
        {"reference-picture", replayFlat},
        {"per-line-reference-picture", replayPerLine},
        {"unrolled-reference-picture", replayUnrolled}};
    for (const auto& [name, replayer] : replayers) {
        const auto replayed = graphicsScreen();
        replayer(replayed->pixels.data(), replayOfAll());
        if (!picturesMatch(lines, pictureOf(*replayed), {}, name)) return false;
    }
    const auto worked = graphicsScreen();
    drawLinesReplaying(*worked, allLines(), replayOfAll());
    if (!picturesMatch(lines, pictureOf(*worked), {}, "line-work-picture")) return false;
    const auto idle = graphicsScreen();
    drawLinesReplaying(*idle, allLines(), noWrites());
    if (!picturesMatch(pictureOf(*graphicsScreen()), pictureOf(*idle), {}, "line-work-alone-picture")) return false;
    if (worked->lastPoint != run.lines.back().to || idle->lastPoint != run.lines.back().to) {
        std::fprintf(stderr, "drawLine's work, replayed, left lastPoint elsewhere than the last line's end\n");
        return false;
    }
    std::printf(
        "check: the reference's %zu pixel writes (%zu + %zu by stage), from the closed form, are each line's "
        "pixels and make the lines' picture exactly, replayed flat, per line, unrolled and in drawLine's work; "
        "that work alone draws nothing\n",
        replayOfAll().writes.size(), replayOfTriangle().writes.size(), replayOfPattern().writes.size());

    SoftwareCanvas canvas(SDL_PIXELFORMAT_ARGB8888, "");
    if (!canvas.ready()) {
        std::fprintf(stderr, "SDL's software renderer: %s\n", SDL_GetError());
        return false;
    }
    canvas.draw(peerLinesOf(allLines()));
    const auto lit =
        static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](std::uint8_t c) { return c != 0; }));
    std::printf("check: SDL's software renderer lit %zu pixels, drawLine %zu (SDL steps by its own rule)\n",
                canvas.litPixels(), lit);
    return canvas.litPixels() > lit / 2;
}

}  // namespace bench
