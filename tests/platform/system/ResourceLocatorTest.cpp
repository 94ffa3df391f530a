#include "platform/system/ResourceLocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace pal {
namespace {

class ResourceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = std::filesystem::temp_directory_path() / ("pal-res-a-" + std::to_string(::getpid()));
        second = std::filesystem::temp_directory_path() / ("pal-res-b-" + std::to_string(::getpid()));
        for (const auto& root : {first, second})
            std::filesystem::create_directories(root / "Cursors");
        std::ofstream(first / "Cursors" / "only-first.svg") << "a";
        std::ofstream(second / "Cursors" / "both.svg") << "b";
        std::ofstream(first / "Cursors" / "both.svg") << "a";
        ::setenv("PAL_RESOURCE_DIR", (first.string() + ":" + second.string()).c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("PAL_RESOURCE_DIR");
        std::filesystem::remove_all(first);
        std::filesystem::remove_all(second);
    }
    std::filesystem::path first;
    std::filesystem::path second;
};

TEST_F(ResourceLocatorTest, OverrideRootsComeFirstInTheirOrder)
{
    const auto roots = ResourceLocator::roots();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_EQ(roots[0], std::filesystem::weakly_canonical(first));
    EXPECT_EQ(roots[1], std::filesystem::weakly_canonical(second));
    EXPECT_EQ(ResourceLocator::find("Cursors/both.svg"), roots[0] / "Cursors/both.svg");
}

TEST_F(ResourceLocatorTest, RefusesPathsThatLeaveTheRootsAndMissesWhatNoRootHolds)
{
    EXPECT_EQ(ResourceLocator::find("Cursors/nothing.svg"), std::nullopt);
    EXPECT_EQ(ResourceLocator::find(""), std::nullopt);
    EXPECT_EQ(ResourceLocator::find("../pal-res-a-" + std::to_string(::getpid()) + "/Cursors/only-first.svg"), std::nullopt);
    EXPECT_EQ(ResourceLocator::find((first / "Cursors/only-first.svg").string()), std::nullopt);
    EXPECT_NE(ResourceLocator::find("Cursors/only-first.svg"), std::nullopt);
}

} // namespace
} // namespace pal
