/*
 * Walks vectors of pointers through the IIterator interface and shows that a finished walk rewinds
 * itself, as the second pass sees every element again without a reset().
 */
#include <gtest/gtest.h>

#include <vector>

#include "vek/iterator.h"

TEST(ContainerIterator, WalksRewindsAndRetargets)
{
    int a = 1, b = 2, c = 3;
    std::vector<int*> list{&a, &b, &c};
    vek::ContainerIterator<std::vector<int*>> it(&list);
    vek::IIterator<int*>& walk = it;

    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> seen;
        while (walk.hasNext())
            seen.push_back(*walk.next());
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3})) << "pass " << pass;
    }

    walk.next();
    walk.reset();
    EXPECT_EQ(walk.next(), &a);

    std::vector<int*> other{&c};
    // The position must go back to the start here: one element was already taken, and other holds
    // only one.
    it.setContainer(&other);
    ASSERT_TRUE(walk.hasNext());
    EXPECT_EQ(walk.next(), &c);
    EXPECT_FALSE(walk.hasNext());

    std::vector<int*> empty;
    it.setContainer(&empty);
    EXPECT_FALSE(walk.hasNext());
    vek::ContainerIterator<std::vector<int*>> none;
    EXPECT_FALSE(none.hasNext());
}
