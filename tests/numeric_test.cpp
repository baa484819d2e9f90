// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The generator's sequence and period, the conversions and their rounding, the loop comparison,
// the checked arithmetic and the NO87 setting.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/environment.h"
#include "numeric/numbers.h"
#include "numeric/random.h"
#include "tests/case_name.h"
#include "tests/run_support.h"

namespace {

using testing_support::caseName;

using numeric::Number;
using numeric::Single;
using testing_support::freshRun;
using testing_support::runEndOf;

// The colour rule of the drawing program: floor(r × m) + base, as an integer.
int colorOf(Single r, int m, int base) { return numeric::toInteger(numeric::floorOf(Number{r} * m) + base); }

// Base fixture for the tests that touch run or generator state. Both are global, so a test that
// skipped the reset would depend on whichever test ran before it.
class Numeric : public ::testing::Test {
protected:
    // Runs before each test and before each parameter row, so a row may count its draws from the
    // initial state.
    void SetUp() override {
        freshRun();
        numeric::resetRandom();
    }
    // The error a call ended the run with, after checking the report names it.
    static std::optional<std::uint16_t> errorOf(auto&& action, std::string_view message) {
        // The run's end is captured first, because the report checked below is only in the output
        // once the action has failed.
        const std::optional<std::uint16_t> error = runEndOf(action);
        // The message must stand at the very start of the output, so one action per fresh run is
        // the rule. An action that ends without the report fails here, but the error is still
        // returned for the caller to compare.
        EXPECT_TRUE(headless::scriptedRun().output.starts_with("\r\n" + std::string(message) +
                                                               " in module KESTREL4 at address "))
            << headless::scriptedRun().output;
        return error;
    }
};

// --- The first draws of a run -----------------------------------------------------------------

struct Draw {
    // How many draws after a reset this row describes; 1 is the first draw.
    int number;
    std::uint32_t state;
    double value;
    // Expected colours for floor(r × 15) + 1, floor(r × 3) + 1 and floor(r × 3) + 3. For draw 1, r
    // × 15 is about 10.58 and r × 3 about 2.12, which gives 11, 3 and 5.
    int triangleColor, fanColor, sweepColor;
};

// Each value is its state divided by 2^24. Row 1 follows from the initial state 0x50000: times
// 16598013 plus 12820163, cut to 24 bits, is 0xB49EC3.
const Draw firstDraws[] = {
    {1, 0xB49EC3, 0.705547511577606201171875, 11, 3, 5}, {2, 0x888E7A, 0.53342401981353759765625, 9, 2, 4},
    {3, 0x945B55, 0.579518616199493408203125, 9, 2, 4},  {4, 0x4A20C4, 0.2895624637603759765625, 5, 1, 3},
    {5, 0x4D4C77, 0.301948010921478271484375, 5, 1, 3},  {6, 0xC6555E, 0.77474009990692138671875, 12, 3, 5},
    {7, 0x0396A9, 0.014017641544342041015625, 1, 1, 3},  {8, 0xC2BEC8, 0.760723590850830078125, 12, 3, 5},
    {9, 0xD0826B, 0.814490020275115966796875, 13, 3, 5}, {10, 0xB58382, 0.70903789997100830078125, 11, 3, 5},
    {11, 0x0B9C3D, 0.045352756977081298828125, 1, 1, 3}, {12, 0x69FE0C, 0.4140326976776123046875, 7, 2, 4},
};

// Builds the test name from the draw number, so the numbers must stay unique within the table.
std::string drawName(const ::testing::TestParamInfo<Draw>& row) { return "Draw" + std::to_string(row.param.number); }

class FirstDraws : public Numeric, public ::testing::WithParamInterface<Draw> {};

TEST_P(FirstDraws, StateValueAndTheThreeColourRules) {
    const Draw& draw = GetParam();
    Single r = 0;
    // Replays the sequence from the reset for every row; only the last value is kept, so a row
    // does not rely on the rows before it.
    for (int i = 0; i < draw.number; ++i) r = numeric::nextRandom();
    EXPECT_EQ(numeric::randomState, draw.state);
    // Exact equality is right here: a 24-bit integer over 2^24 fits a Single without rounding, and
    // widening to double changes nothing.
    EXPECT_EQ(double{r}, draw.value);
    EXPECT_EQ(colorOf(r, 15, 1), draw.triangleColor);
    EXPECT_EQ(colorOf(r, 3, 1), draw.fanColor);
    EXPECT_EQ(colorOf(r, 3, 3), draw.sweepColor);
}

INSTANTIATE_TEST_SUITE_P(Run, FirstDraws, ::testing::ValuesIn(firstDraws), drawName);

// --- One whole period -------------------------------------------------------------------------

TEST_F(Numeric, FullPeriodVisitsEveryStateOnceAndGivesTheColourCounts) {
    // The state has 24 bits, so 2^24 draws without a repeat must have visited every state.
    constexpr std::uint32_t period = 1U << 24;
    std::vector<bool> seen(period);
    // Indexed by colour. The largest colour is 15, so 16 slots suffice, and slot 0 shows whether a
    // colour below 1 was ever produced.
    std::array<std::uint32_t, 16> triangle{}, fan{}, sweep{};
    Single first = 0, last = 0;
    // Gathers the result of all 16777216 comparisons so that one expectation after the loop
    // reports it, not one per draw.
    bool everyFloorIsTheIntegerQuotient = true;
    for (std::uint32_t draw = 1; draw <= period; ++draw) {
        const Single r = numeric::nextRandom();
        const std::uint32_t k = numeric::randomState;
        // Must come before the lookup: seen has exactly period entries, and an assertion, unlike
        // an expectation, leaves the test before an index out of range is used.
        ASSERT_LT(k, period);
        ASSERT_FALSE(seen[k]) << "state " << k << " again at draw " << draw;
        seen[k] = true;
        // r is exactly k / 2^24, so floor(r × m) is the integer quotient of k × m by 2^24.
        everyFloorIsTheIntegerQuotient = everyFloorIsTheIntegerQuotient &&
                                         numeric::floorOf(Number{r} * 15) == static_cast<Number>((k * 15ULL) >> 24);
        ++triangle[static_cast<std::size_t>(colorOf(r, 15, 1))];
        ++fan[static_cast<std::size_t>(colorOf(r, 3, 1))];
        ++sweep[static_cast<std::size_t>(colorOf(r, 3, 3))];
        // Kept to show after the loop that the sequence starts again with the same value.
        if (draw == 1) first = r;
        last = r;
    }
    EXPECT_TRUE(everyFloorIsTheIntegerQuotient);
    // Returning to the start after exactly 2^24 distinct states closes the cycle. The last value
    // is therefore that of the initial state, 0x50000 / 2^24 = 0.01953125, and the next draw
    // equals the first.
    EXPECT_EQ(numeric::randomState, numeric::initialRandomState);
    EXPECT_EQ(last, 0.01953125F);
    EXPECT_EQ(numeric::nextRandom(), first);

    EXPECT_EQ(triangle[0], 0U);
    // 2^24 = 15 × 1118481 + 1, so the colours cannot be equally frequent. The one extra state
    // falls to the lowest colour: floor(r × 15) is 0 for k from 0 to 1118481, which is 1118482
    // states.
    EXPECT_EQ(triangle[1], 1'118'482U);
    for (std::size_t color = 2; color <= 15; ++color) EXPECT_EQ(triangle[color], 1'118'481U) << color;
    // The same remainder with three colours: 2^24 = 3 × 5592405 + 1, and again the lowest colour
    // takes the extra state. The sweep counts below are the same, moved up by 2 because the base
    // is 3.
    EXPECT_EQ(fan[1], 5'592'406U);
    EXPECT_EQ(fan[2], 5'592'405U);
    EXPECT_EQ(fan[3], 5'592'405U);
    EXPECT_EQ(sweep[3], 5'592'406U);
    EXPECT_EQ(sweep[4], 5'592'405U);
    EXPECT_EQ(sweep[5], 5'592'405U);
}

// The colour draws step in integers; this is what makes that exact: for every state, with each
// count the draws use, the same advance and the same value as the working precision's
// floorOf(nextRandom() × count).
TEST_F(Numeric, IntegerDrawEqualsTheWorkingPrecisionDrawForEveryStateAndCount) {
    for (const int count : {3, 15}) {
        std::uint32_t mismatches = 0, firstMismatch = 0;
        for (std::uint32_t draw = 0; draw < (1U << 24); ++draw) {
            // Remembered so that both ways of drawing start from the same state.
            const std::uint32_t before = numeric::randomState;
            const Number expected = numeric::floorOf(numeric::multiply(numeric::nextRandom(), count));
            const std::uint32_t after = numeric::randomState;
            // Rewinds the draw just made; without it the integer draw would be compared with the
            // value of the following state.
            numeric::randomState = before;
            const int actual = numeric::nextRandomBelow(count);
            // Both parts matter: an equal value with a different new state would send all later
            // draws elsewhere.
            if (actual != expected || numeric::randomState != after) {
                // The post-increment lets only the first mismatch record its state, which is the
                // state after the draw, not the one before it.
                if (mismatches++ == 0) firstMismatch = after;
            }
        }
        EXPECT_EQ(mismatches, 0U) << "count " << count << ", first at state " << firstMismatch;
        // Confirms that the loop covered the whole cycle, and that the second count starts from
        // the initial state as the first did.
        EXPECT_EQ(numeric::randomState, numeric::initialRandomState) << "not one whole period";
    }
}

TEST_F(Numeric, ExtremeStatesGiveTheExtremeValuesAndColours) {
    // The state is set directly and read with repeatRandom, which does not step; nextRandom would
    // move off the extreme first.
    numeric::randomState = 0xFFFFFF;
    const Single largest = numeric::repeatRandom();
    EXPECT_EQ(double{largest}, 0.999999940395355224609375);
    // 15 × (1 - 2^-24) is just below 15, so the floor is 14 and the colour 15. A product rounded
    // up to 15 would give colour 16, outside the range.
    EXPECT_EQ(colorOf(largest, 15, 1), 15);
    EXPECT_EQ(colorOf(largest, 3, 1), 3);
    EXPECT_EQ(colorOf(largest, 3, 3), 5);
    numeric::randomState = 0;
    const Single zero = numeric::repeatRandom();
    EXPECT_EQ(zero, 0.0F);
    EXPECT_EQ(colorOf(zero, 15, 1), 1);
    EXPECT_EQ(colorOf(zero, 3, 1), 1);
    EXPECT_EQ(colorOf(zero, 3, 3), 3);
}

// --- The requests with an argument --------------------------------------------------------------

TEST_F(Numeric, RepeatBeforeTheFirstDrawAndWithoutAdvancing) {
    // Before any draw the value comes from the initial state, 0x50000 / 2^24.
    EXPECT_EQ(numeric::repeatRandom(), 0.01953125F);
    const Single r = numeric::nextRandom();
    EXPECT_EQ(numeric::repeatRandom(), r);
    EXPECT_EQ(numeric::repeatRandom(), r);
    EXPECT_EQ(numeric::randomState, 0xB49EC3U);
}

TEST_F(Numeric, ReseedAddsTheTopByteToTheLowBitsThenSteps) {
    // -1.0 is BF800000: 800000 + BF = 8000BF, then one step.
    const Single r = numeric::reseedRandom(-1.0F);
    const std::uint32_t seeded = 0x8000BF;
    // The 32-bit product wraps, which does no harm: 2^24 divides 2^32, so the low 24 bits stay
    // right. Here the new state is 0x395886.
    const std::uint32_t expected = (seeded * 16'598'013U + 12'820'163U) % (1U << 24);
    EXPECT_EQ(numeric::randomState, expected);
    EXPECT_EQ(double{r}, expected / 16777216.0);
    // The sum wraps modulo 2^24: FFFFFFFF gives FF + FFFFFF = FE.
    numeric::reseedRandom(std::bit_cast<Single>(0xFFFFFFFFU));
    EXPECT_EQ(numeric::randomState, (0xFEU * 16'598'013U + 12'820'163U) % (1U << 24));
}

struct ArgumentCase {
    const char* name;
    // The argument is given as a bit pattern because the request depends on the bits: negative
    // zero and positive zero compare equal as numbers but ask for different things.
    std::uint32_t bits;
    // repeat leaves the state alone, next steps it once, and reseed replaces it and then steps it
    // once.
    enum Request { repeat, reseed, next } request;
};

class RandomArgument : public Numeric, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(RandomArgument, BitPatternChoosesTheRequest) {
    const ArgumentCase& c = GetParam();
    // Moves off the initial state, so that a wrong reset to it could not pass for a repeat.
    numeric::nextRandom();
    const std::uint32_t before = numeric::randomState;
    const Single argument = std::bit_cast<Single>(c.bits);
    const Single r = numeric::randomWithArgument(argument);

    std::uint32_t expected = before;
    // The seed is built as for reseedRandom: MinusOne gives BF + 800000 = 8000BF, NegativeZero
    // gives 80 and NegativeTiny 81. The old state plays no part.
    if (c.request == ArgumentCase::reseed) expected = ((c.bits >> 24) + (c.bits & 0xFFFFFF)) & 0xFFFFFF;
    // Applies to reseed as well as next, so it must follow the line that sets the seed.
    if (c.request != ArgumentCase::repeat) expected = (expected * 16'598'013U + 12'820'163U) & 0xFFFFFF;
    EXPECT_EQ(numeric::randomState, expected);
    EXPECT_EQ(double{r}, expected / 16777216.0);
}

// The rows sit on both sides of each boundary. Among positive patterns 0000FFFF still repeats and
// 00010000 already draws; with the sign bit set, even zero and the tiniest value reseed.
INSTANTIATE_TEST_SUITE_P(Requests, RandomArgument,
                         ::testing::Values(ArgumentCase{"PositiveZero", 0x00000000, ArgumentCase::repeat},
                                           ArgumentCase{"LargestTinyPositive", 0x0000FFFF, ArgumentCase::repeat},
                                           ArgumentCase{"Just2ToMinus133", 0x00010000, ArgumentCase::next},
                                           ArgumentCase{"One", 0x3F800000, ArgumentCase::next},
                                           ArgumentCase{"PositiveNaN", 0x7FC00000, ArgumentCase::next},
                                           ArgumentCase{"NegativeZero", 0x80000000, ArgumentCase::reseed},
                                           ArgumentCase{"MinusOne", 0xBF800000, ArgumentCase::reseed},
                                           ArgumentCase{"NegativeTiny", 0x80000001, ArgumentCase::reseed}),
                         caseName<ArgumentCase>);

// --- Conversions --------------------------------------------------------------------------------

struct ConversionCase {
    const char* name;
    Number value;
    std::int64_t expected;  // the result, when there is one
    // When true, the call must end the run with an overflow error, and expected is not looked at.
    bool overflows;
};

class ToIntegerCase : public Numeric, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ToIntegerCase, RoundsHalvesToEvenWithinSixteenBits) {
    const ConversionCase& c = GetParam();
    if (c.overflows) {
        EXPECT_EQ(errorOf([&] { numeric::toInteger(c.value); }, "Overflow"), runtime::overflow);
    } else {
        EXPECT_EQ(numeric::toInteger(c.value), c.expected);
        // A rounded result must not leave an error behind, even when the fraction was lost.
        EXPECT_EQ(runtime::runState().errorNumber, 0);
    }
}

constexpr Number infinity = std::numeric_limits<Number>::infinity();
constexpr Number notANumber = std::numeric_limits<Number>::quiet_NaN();

// The range applies to the rounded value, not to the argument. -32768.5 ties to the even -32768
// and fits, while 32767.5 ties to the even 32768 and does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToIntegerCase,
    ::testing::Values(
        ConversionCase{"TwoAndAHalf", 2.5, 2, false}, ConversionCase{"ThreeAndAHalf", 3.5, 4, false},
        ConversionCase{"MinusTwoAndAHalf", -2.5, -2, false}, ConversionCase{"MinusHalf", -0.5, 0, false},
        ConversionCase{"JustAboveHalf", 0.5000001, 1, false}, ConversionCase{"JustBelowHalf", 1.4999999, 1, false},
        ConversionCase{"LowestHalfRoundsToEven", -32768.5, -32768, false},
        ConversionCase{"Highest", 32767.4999, 32767, false}, ConversionCase{"HighestHalfRoundsOut", 32767.5, 0, true},
        ConversionCase{"BelowLowest", -32769.0, 0, true}, ConversionCase{"JustBelowLowestHalf", -32768.5001, 0, true},
        ConversionCase{"Huge", 1e30, 0, true}, ConversionCase{"NotANumber", notANumber, 0, true},
        ConversionCase{"PlusInfinity", infinity, 0, true}, ConversionCase{"MinusInfinity", -infinity, 0, true}),
    caseName<ConversionCase>);

class ToLongIntegerCase : public Numeric, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ToLongIntegerCase, RoundsHalvesToEvenWithinThirtyTwoBits) {
    const ConversionCase& c = GetParam();
    if (c.overflows) {
        EXPECT_EQ(errorOf([&] { numeric::toLongInteger(c.value); }, "Overflow"), runtime::overflow);
    } else {
        EXPECT_EQ(numeric::toLongInteger(c.value), c.expected);
    }
}

// The same edges at 32 bits: -2147483648.5 ties to -2147483648 and fits, 2147483647.5 ties to
// 2147483648 and overflows.
INSTANTIATE_TEST_SUITE_P(Cases, ToLongIntegerCase,
                         ::testing::Values(ConversionCase{"StopFlag", -1.0, -1, false},
                                           ConversionCase{"Zero", 0.0, 0, false},
                                           ConversionCase{"HalfToEven", 160.5, 160, false},
                                           ConversionCase{"BeyondSixteenBits", 40000.0, 40000, false},
                                           ConversionCase{"LowestHalfRoundsToEven", -2147483648.5, INT32_MIN, false},
                                           ConversionCase{"Highest", 2147483647.25, INT32_MAX, false},
                                           ConversionCase{"HighestHalfRoundsOut", 2147483647.5, 0, true},
                                           ConversionCase{"TwoToThe31", 2147483648.0, 0, true},
                                           ConversionCase{"JustBelowLowestHalf", -2147483648.75, 0, true},
                                           ConversionCase{"NotANumber", notANumber, 0, true},
                                           ConversionCase{"MinusInfinity", -infinity, 0, true}),
                         caseName<ConversionCase>);

// The single path must agree with the general conversion everywhere: halves and quarters around
// the integers, the edges of the range, and random bit patterns of every exponent.
TEST_F(Numeric, SingleConversionAgreesWithTheGeneralOne) {
    std::vector<Single> values;
    // Covers -75000 to 75000 in steps of 0.25. Every quotient is exact in a Single, so the halves
    // are true ties.
    for (int quarter = -300'000; quarter <= 300'000; ++quarter) values.push_back(static_cast<Single>(quarter) / 4);
    // Neighbours of the critical points: 2147483520 is the largest Single below 2^31, -2147483904
    // the first one below -2^31, 8388607.5 the largest Single with a fraction, and 0.49999997 the
    // largest below one half.
    for (const Single edge : {2147483648.0F, -2147483648.0F, 2147483520.0F, -2147483904.0F, 8388607.5F, -8388607.5F,
                              16777215.0F, 0.49999997F, -0.49999997F, 1.5F, -1.5F})
        values.push_back(edge);
    // Random signs and fractions with exponents up to 2^33, so that most lie in range.
    std::mt19937 random(7);
    for (int n = 0; n < 1'000'000; ++n) {
        const auto sign = static_cast<std::uint32_t>(random()) & 0x8000'0000U;
        // This is the biased exponent field: 127 stands for 2^0 and 160 for 2^33, while 0 yields
        // zeros and denormals.
        const std::uint32_t exponent = std::uniform_int_distribution<std::uint32_t>(0, 127 + 33)(random);
        values.push_back(
            std::bit_cast<Single>(sign | exponent << 23 | (static_cast<std::uint32_t>(random()) & 0x7FFFFF)));
    }
    for (const Single value : values) {
        // Many of the values overflow, so each needs a fresh run; otherwise the error of one value
        // would still be there for the next.
        freshRun();
        runtime::runState().console.outputIsConsole = false;  // no prompt and pause after each error
        std::int32_t general = 0, single = 0;
        const auto generalError = runEndOf([&] { general = numeric::toLongInteger(value); });
        const auto singleError = runEndOf([&] { single = numeric::singleToLongInteger(value); });
        ASSERT_EQ(generalError, singleError) << value;
        // After an error neither variable was assigned, so only the errors can be compared.
        if (!generalError) {
            ASSERT_EQ(general, single) << value;
        }
    }
}

TEST_F(Numeric, FailedConversionReportsAtTheCallersStatement) {
    // Captured once and passed explicitly, so the address expected in the report is known; a
    // location taken inside the call would differ.
    const runtime::SourceLocation here = runtime::SourceLocation::current();
    runEndOf([&] { numeric::toInteger(1e6, here); });
    const runtime::ReportLocation location = runtime::locationOf(here);
    // Two groups of four hexadecimal digits, a colon and the terminator take 10 characters, and
    // snprintf keeps to the array's size in any case.
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04X:%04X", location.segment, location.offset);
    EXPECT_NE(headless::scriptedRun().output.find(expected), std::string::npos) << headless::scriptedRun().output;
}

TEST_F(Numeric, FloorRoundsDown) {
    EXPECT_EQ(numeric::floorOf(-0.5), -1.0);
    EXPECT_EQ(numeric::floorOf(-2.0), -2.0);
    const Number largest = 0.999999940395355224609375;
    EXPECT_EQ(numeric::floorOf(largest), 0.0);
    // The product is about 14.9999991; rounding to nearest would give 15.
    EXPECT_EQ(numeric::floorOf(largest * 15), 14.0);
    EXPECT_EQ(numeric::floorOf(1e30), 1e30);  // no range limit, stays a number
    EXPECT_EQ(numeric::floorOf(7.999999), 7.0);
    // 2^61 + 512 is the very next double after 2^61, so a detour through a less precise type would
    // lose the 512.
    EXPECT_EQ(numeric::floorOf(0x1p61 + 512), 0x1p61 + 512);  // integral already, kept exactly
    // -0.0 == 0.0 is true, so only the sign bit shows that the negative zero was kept.
    EXPECT_TRUE(std::signbit(numeric::floorOf(-0.0)));
}

// --- The comparison of counting loops -----------------------------------------------------------

TEST_F(Numeric, CompareAnswersLessEqualGreater) {
    EXPECT_EQ(numeric::compareNumbers(460, 460), numeric::Comparison::equal);
    EXPECT_EQ(numeric::compareNumbers(459.5, 460), numeric::Comparison::less);
    EXPECT_EQ(numeric::compareNumbers(460.5, 460), numeric::Comparison::greater);
    // An unordered comparison answers greater, so a counting loop that meets a NaN ends instead of
    // running on.
    EXPECT_EQ(numeric::compareNumbers(notANumber, 0), numeric::Comparison::greater);
}

// Passes of `for t = start to limit step` as the drawing program loops: while not greater.
int passes(Single start, Single limit, Single step) {
    // The step must be positive when start is not above the limit, since the loop ends only once t
    // compares greater.
    int count = 0;
    for (Single t = start; numeric::compareNumbers(t, limit) != numeric::Comparison::greater; t += step) ++count;
    return count;
}

TEST_F(Numeric, CountingLoopIncludesItsLimitAndSkipsWhenStartIsAbove) {
    EXPECT_EQ(passes(0, 460, 1), 461);
    // The passes are 159, 159.5, 160, 160.5 and 161. All are exact in binary, so no rounding error
    // makes the last one miss the limit.
    EXPECT_EQ(passes(159, 161, 0.5F), 5);
    EXPECT_EQ(passes(3, 2, 1), 0);
}

// --- Checked arithmetic -------------------------------------------------------------------------

TEST_F(Numeric, DivisionByZeroIsErrorEleven) {
    EXPECT_EQ(errorOf([] { numeric::divide(1, 0); }, "Division by zero"), runtime::divisionByZero);
}

TEST_F(Numeric, ZeroOverZeroIsAnInvalidOperation) {
    // Zero over zero has no defined quotient and is reported as overflow, unlike the nonzero
    // dividend above, so a test for a zero divisor alone would pick the wrong error.
    EXPECT_EQ(errorOf([] { numeric::divide(0, 0); }, "Overflow"), runtime::overflow);
}

TEST_F(Numeric, ResultTooLargeForTheFormatOverflows) {
    const Number largest = std::numeric_limits<Number>::max();
    EXPECT_EQ(errorOf([&] { numeric::multiply(largest, 2); }, "Overflow"), runtime::overflow);
}

TEST_F(Numeric, InfinityMinusInfinityOverflows) {
    EXPECT_EQ(errorOf([] { numeric::subtract(infinity, infinity); }, "Overflow"), runtime::overflow);
}

TEST_F(Numeric, UnderflowAndInexactResultsAreNoError) {
    // For a floating type min() is the smallest positive normal number, not the most negative one.
    // A quarter of it is still a denormal; its square is too small even for that and becomes 0.
    const Number smallest = std::numeric_limits<Number>::min();
    EXPECT_GT(numeric::divide(smallest, 4), 0);  // a denormal result
    EXPECT_EQ(numeric::multiply(smallest, smallest), 0);
    EXPECT_EQ(numeric::divide(1, 3) * 3, 1);
    EXPECT_EQ(numeric::add(0.5, 0.25), 0.75);
    EXPECT_EQ(runtime::runState().errorNumber, 0);
}

// --- NO87 -------------------------------------------------------------------------------------

struct No87Case {
    const char* name;
    std::vector<std::string> environment;
    // Empty when there is no usable text, which covers a missing entry as well as one with nothing
    // but blanks.
    std::optional<std::string> text;
};

// Needs no fresh run, because no87Text receives the environment as an argument.
class No87 : public ::testing::TestWithParam<No87Case> {};

TEST_P(No87, TextOfTheFirstExactEntry) { EXPECT_EQ(numeric::no87Text(GetParam().environment), GetParam().text); }

// A match needs the exact name in capitals followed by '='. Only spaces are skipped before the
// text, and trailing ones stay. The first match decides even when its value is empty: NO87=
// followed by NO87=second gives no text, not second.
INSTANTIATE_TEST_SUITE_P(
    Entries, No87,
    ::testing::Values(
        No87Case{"LeadingBlanksSkippedTrailingKept", {"PATH=/bin", "NO87=  use software  "}, "use software  "},
        No87Case{"EmptyValue", {"NO87="}, std::nullopt}, No87Case{"OnlyBlanks", {"NO87=   "}, std::nullopt},
        No87Case{"TabIsNotABlank", {"NO87=\tx"}, "\tx"}, No87Case{"LowerCaseNotRecognised", {"no87=yes"}, std::nullopt},
        No87Case{"LongerNameNotRecognised", {"NO87X=yes", "NO87"}, std::nullopt},
        No87Case{"FirstEntryDecides", {"NO87=", "NO87=second"}, std::nullopt},
        No87Case{"FirstOfTwoWithValues", {"NO87=one", "NO87=two"}, "one"}, No87Case{"NoEntries", {}, std::nullopt}),
    caseName<No87Case>);

}  // namespace
