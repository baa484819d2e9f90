// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The GIF recording, read back by an independent decoder (giflib, tests/gif_reading.h): the LZW codes across every
// code width and table reset, and the frames, delays and colours a sequence of presents makes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/recording/gif_file.h"
#include "platform/recording/recording.h"
#include "tests/case_name.h"
#include "tests/gif_reading.h"

namespace {

using gif_reading::decode;
using gif_reading::DecodedFile;
using testing_support::caseName;

// Encodes known pictures as GIF data, decodes them with separate code and demands the same pixels
// back. One group of tests calls the GIF writer directly with single frames whose sizes strain the
// compression; the other drives a whole recording through presents with made-up times and checks
// which frames come out and how long each is shown. Pictures come from fixed seeds or simple
// boxes, so every run sees the same input. Both groups compare the composed screen after a frame,
// not the frame's own rectangle.
constexpr int width = platform::surfaceWidth;
constexpr int height = platform::surfaceHeight;
using Picture = std::vector<std::uint8_t>;

Picture randomPicture(std::uint32_t seed, int colours) {
    std::mt19937 generator(seed);
    Picture picture(static_cast<std::size_t>(width) * height);
    // The generator's numbers for a seed are fixed by the C++ standard, while those of the
    // library's distributions are not, hence the plain remainder. Equal arguments must give equal
    // pictures, since one case below builds the same picture twice, as input and as expectation.
    for (auto& p : picture) p = static_cast<std::uint8_t>(generator() % static_cast<std::uint32_t>(colours));
    return picture;
}

Picture blank() { return Picture(static_cast<std::size_t>(width) * height, 0); }

// The picture is taken by value, so the caller's stays as it was and boxes can be stacked. The
// right and bottom edges are exclusive, and the box must lie inside the surface because nothing is
// clipped.
Picture withBox(Picture picture, int left, int top, int w, int h, std::uint8_t colour) {
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) picture[static_cast<std::size_t>(y * width + x)] = colour;
    return picture;
}

// The first differing pixel, for a failure that can be read.
std::string firstDifference(const Picture& expected, const Picture& actual) {
    // Checked first so that the loop never reads past the shorter picture.
    if (expected.size() != actual.size()) return "sizes differ";
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i])
            return "(" + std::to_string(i % width) + ", " + std::to_string(i / width) + "): expected " +
                   std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    return "none";
}

// LZW -------------------------------------------------------------------------------------------

struct ImageDataCase {
    // Only a pointer is kept, so the text must outlive the case.
    const char* name;
    gif::Rectangle where;
    // Row by row, exactly as many as the rectangle has pixels.
    Picture indices;
};

class ImageData : public testing::TestWithParam<ImageDataCase> {};

// One frame of the given indices on a blank screen of the rectangle's size decodes to them.
TEST_P(ImageData, DecodesToTheSameIndices) {
    const ImageDataCase& c = GetParam();
    gif::Bytes bytes;
    // The screen has the size of the rectangle, and each rectangle used starts at (0, 0), so the
    // composed screen must equal the indices with no border around them.
    gif::appendHeader(bytes, c.where.width, c.where.height, platform::defaultPalette);
    gif::appendFrame(bytes, c.where, c.indices.data(), 5, std::nullopt);
    gif::appendTrailer(bytes);
    const DecodedFile decoded = decode(bytes);
    // Stops the test here when the count is wrong, because the next line indexes the first frame.
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].composed, c.indices) << firstDifference(c.indices, decoded.frames[0].composed);
}

// Like randomPicture but of any length, for rectangles smaller than the surface.
Picture sequence(std::size_t length, std::uint32_t seed, int colours) {
    std::mt19937 generator(seed);
    Picture p(length);
    for (auto& v : p) v = static_cast<std::uint8_t>(generator() % static_cast<std::uint32_t>(colours));
    return p;
}

// Runs of one index grow the strings by one each code, so k codes take k·(k+1)/2 pixels, a
// rectangle of k+1 by k/2 (k even) or k by (k+1)/2: these put the last code and the end code on
// each side of every widening (32 to 2048 entries) and of the full table (4096).
std::vector<ImageDataCase> imageDataCases() {
    std::vector<ImageDataCase> cases{
        {"OnePixel", {0, 0, 1, 1}, {7}},
        {"OneRowOfEveryIndex", {0, 0, 16, 1}, sequence(16, 1, 16)},
        {"NoiseFillsTheTableManyTimes", {0, 0, width, height}, sequence(std::size_t{width} * height, 2, 16)},
        {"TwoColourNoise", {0, 0, 301, 299}, sequence(301 * 299, 3, 2)},
        {"OneColourAllOver", {0, 0, width, height}, Picture(std::size_t{width} * height, 9)},
    };
    // The names are static because the cases keep pointers into these strings. The list is
    // complete before the first pointer is taken, so no growth can move the text.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int entries = 32; entries <= 4096; entries *= 2)
            for (int offset = 0; offset <= 4; ++offset)
                n.push_back("RunEndingNear" + std::to_string(entries) + "Entries_" + std::to_string(offset));
        return n;
    }();
    std::size_t name = 0;
    // These loops must run in the same order as those that built the names, as `name` simply
    // counts on: 8 table sizes times 5 offsets give 40 cases. The name's suffix 0 to 4 stands for
    // an offset of -2 to 2.
    for (int entries = 32; entries <= 4096; entries *= 2)
        for (int offset = -2; offset <= 2; ++offset) {
            // For 16 colours a GIF code table begins with 18 entries, the 16 indices plus the
            // clear and end codes, and then grows by about one per code.
            const int codes = entries - 18 + offset;
            // Either k or k+1 is even, so the halving leaves no remainder. For 32 entries, offset
            // -2 gives 12 codes and 13 by 6 = 78 pixels, while offset -1 gives 13 codes and 13 by
            // 7 = 91.
            const gif::Rectangle where = codes % 2 == 0 ? gif::Rectangle{0, 0, codes + 1, codes / 2}
                                                        : gif::Rectangle{0, 0, codes, (codes + 1) / 2};
            cases.push_back(
                {names[name++].c_str(), where, Picture(std::size_t(codes) * std::size_t(codes + 1) / 2, 3)});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, ImageData, testing::ValuesIn(imageDataCases()), caseName<ImageDataCase>);

// The file ---------------------------------------------------------------------------------------

struct Present {
    Picture picture;
    // Only differences matter, so a case may start at any time; one below starts at 1000.
    std::int64_t timeMs;
};

struct ExpectedFrame {
    // The whole surface as a viewer sees it once this frame is drawn.
    Picture composed;
    int delayCentiseconds;
};

struct RecordingCase {
    const char* name;
    std::vector<Present> presents;
    // Can be shorter than `presents`, as short-lived and unchanged pictures get no frame of their
    // own, or longer, as a recording without presents still has one.
    std::vector<ExpectedFrame> frames;
};

class Recorded : public testing::TestWithParam<RecordingCase> {};

gif::Bytes record(const std::vector<Present>& presents) {
    recording::Recording recording;
    gif::Bytes bytes;
    for (const Present& p : presents) {
        recording.present(p.picture.data(), p.timeMs);
        // Taking the bytes after every present checks that the parts, joined in order, form one
        // valid file however the output is split.
        const gif::Bytes part = recording.takeBytes();
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // The last picture's duration is not known before this, so the remaining bytes can only be
    // taken afterwards.
    recording.finish();
    const gif::Bytes last = recording.takeBytes();
    bytes.insert(bytes.end(), last.begin(), last.end());
    return bytes;
}

TEST_P(Recorded, ComposesToEachPictureWithItsDelay) {
    const DecodedFile decoded = decode(record(GetParam().presents));
    const auto& expected = GetParam().frames;
    // Guards the indexing below against a file with too few frames.
    ASSERT_EQ(decoded.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded.frames[i].composed, expected[i].composed)
            << "frame " << i << ": " << firstDifference(expected[i].composed, decoded.frames[i].composed);
        EXPECT_EQ(decoded.frames[i].delayCentiseconds, expected[i].delayCentiseconds) << "frame " << i;
    }
}

// Each picture builds on the one before, which works because variables in one source file are
// initialised in the order they are written.
const Picture boxA = withBox(blank(), 10, 20, 30, 40, 4);
// Covers columns 600 to 639 and rows 400 to 479, far from the first box, so a rectangle around
// both would be much larger than either.
const Picture boxAB = withBox(boxA, 600, 400, 40, 80, 15);
const Picture boxABC = withBox(boxAB, 0, 0, 640, 1, 6);
const Picture noise = randomPicture(4, 16);
const Picture noiseWithBox = withBox(noise, 100, 100, 200, 100, 2);

INSTANTIATE_TEST_SUITE_P(
    Presents, Recorded,
    testing::Values(RecordingCase{"NoPresentHoldsTheBlankSurface", {}, {{blank(), 200}}},
                    RecordingCase{"OnePictureIsHeldAtTheEnd", {{boxA, 5}}, {{boxA, 200}}},
                    RecordingCase{"DelaysAreTheTimesBetweenPresents",
                                  {{blank(), 1000}, {boxA, 1040}, {boxAB, 1170}, {boxABC, 1175 + 30}},
                                  {{blank(), 4}, {boxA, 13}, {boxAB, 3}, {boxABC, 200}}},
                    // Counted in whole centiseconds of the file's clock (0, 2, 3, 5), so rounding never
                    // drifts; the first picture is lengthened to 2 cs, and the file's clock with it.
                    RecordingCase{"APictureShorterThanTwoCentisecondsGivesWayToTheNext",
                                  {{blank(), 0}, {boxA, 15}, {boxAB, 30}, {boxABC, 45}},
                                  {{blank(), 2}, {boxAB, 3}, {boxABC, 200}}},
                    // A key in the same turn as the start: the picture the recording began on stays.
                    RecordingCase{"TheFirstPictureStaysWhenTheNextComesAtOnce",
                                  {{boxA, 1000}, {boxAB, 1000}, {boxABC, 1300}},
                                  {{boxA, 2}, {boxAB, 30}, {boxABC, 200}}},
                    RecordingCase{"AWaitIsHeldAtMostTwoSeconds",
                                  {{boxA, 0}, {boxAB, 60'000}, {boxABC, 60'100}},
                                  {{boxA, 200}, {boxAB, 10}, {boxABC, 200}}},
                    RecordingCase{"AnUnchangedPresentExtendsThePicture",
                                  {{boxA, 0}, {boxA, 100}, {boxA, 300}, {boxAB, 500}},
                                  {{boxA, 50}, {boxAB, 200}}},
                    RecordingCase{"APictureBackToTheOneShownIsStillAFrame",
                                  {{boxA, 0}, {boxAB, 100}, {boxA, 105}, {boxAB, 200}},
                                  {{boxA, 10}, {boxA, 10}, {boxAB, 200}}},
                    // The changed pixels of noise use every index: no index is left to mark the unchanged ones.
                    RecordingCase{"ChangesInEveryColourOverNoise",
                                  {{noise, 0}, {randomPicture(5, 16), 50}, {noiseWithBox, 100}},
                                  {{noise, 5}, {randomPicture(5, 16), 5}, {noiseWithBox, 200}}}),
    caseName<RecordingCase>);

TEST(RecordingFile, HasTheSixteenColoursTheSizeAndLoops) {
    const DecodedFile decoded = decode(record({{boxA, 0}, {boxAB, 100}}));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_EQ(decoded.colours,
              std::vector<std::uint32_t>(platform::defaultPalette.begin(), platform::defaultPalette.end()));
    EXPECT_TRUE(decoded.loops);
}

// Each frame is only what changed: one 40×80 box over a written picture is a small frame.
TEST(RecordingFile, AFrameHoldsOnlyTheChangedRectangle) {
    // Both recordings share everything but the second frame, so the difference in size is the cost
    // of that frame alone.
    const std::size_t firstFrameOnly = record({{boxA, 0}}).size();
    const std::size_t withSecond = record({{boxA, 0}, {boxAB, 100}}).size();
    // The box is 3200 pixels of one colour, which about 80 codes can cover (80·81/2 = 3240), at 7
    // bits or fewer some 70 bytes. A frame of the full surface would need several hundred, so the
    // limit tells the two apart.
    EXPECT_LT(withSecond - firstFrameOnly, 200u);
}

TEST(RecordingFile, EndsOnceAndIgnoresLaterPresents) {
    recording::Recording recording;
    recording.present(boxA.data(), 0);
    recording.finish();
    // Taken before the later calls, so these bytes are the finished file and anything added
    // afterwards would show up separately.
    const gif::Bytes bytes = recording.takeBytes();
    recording.present(boxAB.data(), 100);
    recording.finish();
    // Neither the late present nor the second finish may produce output, since bytes after the end
    // mark would not belong to the file.
    EXPECT_TRUE(recording.takeBytes().empty());
    // Needed before back(), which is undefined on an empty vector.
    ASSERT_FALSE(bytes.empty());
    // 0x3B is the trailer byte that ends every GIF file.
    EXPECT_EQ(bytes.back(), 0x3B);
    EXPECT_EQ(decode(bytes).frames.size(), 1u);
}

}  // namespace
