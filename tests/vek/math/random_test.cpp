/*
 * Compares the generator word for word with std::mt19937 and checks that its reals, like the
 * cosmetic floats, stay at or above 0 and below 1.
 */
#include <gtest/gtest.h>

#include <random>

#include "vek/random.h"

TEST(Random, ReferenceSequenceForDefaultSeed)
{
    vek::Random r(5489);
    const std::uint32_t first[5] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (std::uint32_t v : first)
        EXPECT_EQ(r.genInt(), v);
    EXPECT_EQ(r.getSeed(), 5489);
}

TEST(Random, MatchesStdMt19937OverManySeeds)
{
    for (int seed : {5489, 1, 2, 0, -1, 123456789}) {
        vek::Random r(seed);
        // The cast maps -1 to 4294967295, so a negative seed has a defined counterpart in the
        // reference.
        std::mt19937 ref(static_cast<std::uint32_t>(seed));
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(r.genInt(), ref()) << "seed " << seed << " draw " << i;
    }
}

TEST(Random, RealIsWordOver2To32)
{
    vek::Random a(1), b(1);
    for (int i = 0; i < 2000; ++i) {
        double real = a.genReal();
        std::uint32_t word = b.genInt();
        // Dividing by 2^32 is exact in a double, so equality can be asked for; it also shows that
        // each real uses up one word.
        ASSERT_EQ(real, static_cast<double>(word) / 4294967296.0);
        ASSERT_LT(real, 1.0);
        ASSERT_GE(real, 0.0);
    }
    EXPECT_LT(4294967295.0 / 4294967296.0, 1.0);
}

TEST(Random, ReseedRestartsSequence)
{
    vek::Random r(7);
    std::uint32_t x = r.genInt();
    r.genInt();
    r.seed(7);
    EXPECT_EQ(r.genInt(), x);
}

TEST(Random, CosmeticSourceStaysBelowOne)
{
    for (int i = 0; i < 10000; ++i) {
        float f = strivalon::randomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, CosmeticFloatNeverRoundsUpToOne)
{
    // As a float this value would round to 1.0f, since floats just below 1 lie 2^-24 apart, so
    // toUnitFloat() must hold it back.
    EXPECT_LT(strivalon::toUnitFloat(4294967295.0 / 4294967296.0), 1.0f);
    EXPECT_LT(strivalon::toUnitFloat(1.0 - 1e-9), 1.0f);
    EXPECT_EQ(strivalon::toUnitFloat(0.0), 0.0f);
    EXPECT_EQ(strivalon::toUnitFloat(0.5), 0.5f);
}
