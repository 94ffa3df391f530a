#include "project/CowList.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pal {
namespace {

using Numbers = CowList<int>;

std::vector<int> count(int n)
{
    std::vector<int> out(std::size_t(n), 0);
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = i;
    return out;
}

TEST(CowList, ACopyIsAValueOfItsOwn)
{
    struct Case {
        std::string name;
        std::function<void(Numbers&)> change;
    };
    const Case cases[] = {
        {"element", [](Numbers& l) { l[2] = 99; }},
        {"front", [](Numbers& l) { l.front() = 99; }},
        {"push_back", [](Numbers& l) { l.push_back(99); }},
        {"insert", [](Numbers& l) { l.insert(l.begin() + 1, 99); }},
        {"erase", [](Numbers& l) { l.erase(l.begin() + 1); }},
        {"erase range", [](Numbers& l) { l.erase(l.begin(), l.begin() + 2); }},
        {"pop_back", [](Numbers& l) { l.pop_back(); }},
        {"edit", [](Numbers& l) { l.edit().assign(3, 7); }},
        {"clear", [](Numbers& l) { l.clear(); }},
        {"assign", [](Numbers& l) { l = std::vector<int>{5}; }},
    };
    for (const auto& c : cases) {
        for (const bool packedOriginal : {false, true}) {
            SCOPED_TRACE(c.name + (packedOriginal ? " (packed)" : ""));
            Numbers original = count(5);
            if (packedOriginal)
                original = original.packed(nullptr);
            Numbers copy = original;
            EXPECT_TRUE(copy.sharesStorageWith(original));
            c.change(copy);
            EXPECT_FALSE(copy.sharesStorageWith(original));
            EXPECT_EQ(original, count(5));
            EXPECT_NE(copy, original);
        }
    }
}

TEST(CowList, APackedStepKeepsOnlyTheBlocksItChanged)
{
    constexpr std::size_t block = Numbers::packedBlockSize;
    const Numbers first = Numbers(count(1000)).packed(nullptr);
    EXPECT_EQ(first.elementsStoredApartFrom(Numbers{}), 1000u);

    struct Case {
        std::string name;
        std::function<void(std::vector<int>&)> change;
        std::size_t mostApart;
    };
    const Case cases[] = {
        {"nothing", [](std::vector<int>&) {}, 0},
        {"one element", [](std::vector<int>& v) { v[500] = -1; }, block + 1},
        {"the first", [](std::vector<int>& v) { v[0] = -1; }, block + 1},
        {"the last", [](std::vector<int>& v) { v[999] = -1; }, block + 1},
        {"one inserted", [](std::vector<int>& v) { v.insert(v.begin() + 321, -1); }, 2 * block + 1},
        {"one removed", [](std::vector<int>& v) { v.erase(v.begin() + 321); }, 2 * block},
        {"one appended", [](std::vector<int>& v) { v.push_back(-1); }, block + 1},
        {"all", [](std::vector<int>& v) { v.assign(v.size(), -1); }, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Numbers live = first.unpacked();
        c.change(live.edit());
        const Numbers next = live.packed(&first);
        EXPECT_EQ(next, live);
        EXPECT_LE(next.elementsStoredApartFrom(first), c.mostApart);
    }

    // Elements not changed since they were packed are known without comparing them.
    const Numbers live = count(1000);
    const Numbers packed = live.packed(nullptr);
    EXPECT_TRUE(live.packed(&packed).sharesStorageWith(packed));
}

// Any sequence of edits, each step packed against the one before: every step reads back exactly.
TEST(CowList, PackedStepsReadBackExactly)
{
    std::mt19937 random(1213);
    std::vector<int> truth = count(int(random() % 300));
    std::vector<std::pair<Numbers, std::vector<int>>> steps;
    Numbers live = truth;
    for (int step = 0; step < 300; ++step) {
        const Numbers previous = steps.empty() ? Numbers{} : steps.back().first;
        steps.emplace_back(live.packed(steps.empty() ? nullptr : &previous), truth);
        for (int changes = 1 + int(random() % 3); changes > 0; --changes) {
            const std::size_t at = truth.empty() ? 0 : random() % (truth.size() + 1);
            switch (random() % 3) {
            case 0: truth.insert(truth.begin() + std::ptrdiff_t(at), int(random() % 5)); break;
            case 1:
                if (at < truth.size())
                    truth.erase(truth.begin() + std::ptrdiff_t(at));
                break;
            default:
                if (at < truth.size())
                    truth[at] = int(random() % 5); // small values: equal neighbours are common
            }
        }
        live = truth;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].first.size(), steps[i].second.size()) << "step " << i;
        ASSERT_EQ(steps[i].first.unpacked().items(), steps[i].second) << "step " << i;
    }
}

} // namespace
} // namespace pal
