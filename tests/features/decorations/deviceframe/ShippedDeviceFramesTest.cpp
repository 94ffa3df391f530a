// The catalog and pictures the build draws: every model the catalog lists must be reachable and
// its pictures must have their opening where the index says.

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "platform/system/ResourceLocator.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <set>

namespace pal {
namespace {

using enum DeviceOrientationMode;

TEST(ShippedDeviceFrames, EveryRecordedModelNameFindsAFrameOfItsFamily)
{
    const auto& catalog = DeviceFrameCatalog::shared();
    ASSERT_GT(catalog.definitions().size(), 1u) << "the index was not found or not read";
    EXPECT_EQ(catalog.defaultDefinition(DeviceClass::iPhone).id, DeviceFrameCatalog::preferredIPhoneID);
    EXPECT_EQ(catalog.defaultDefinition(DeviceClass::iPad).id, DeviceFrameCatalog::preferredIPadID);
    for (const auto& [alias, id] : DeviceFrameCatalog::modelNameAliases)
        EXPECT_NE(catalog.definition(std::string(id)), nullptr) << id;
    for (const auto key : DeviceFrameCatalog::modelPriority)
        EXPECT_NE(catalog.definition("iphone-" + std::string(key)), nullptr) << key;

    // Every identifier a connected device can report.
    std::size_t checked = 0;
    for (int major = 1; major < 30; ++major) {
        for (int minor = 1; minor < 30; ++minor) {
            for (const char* prefix : {"iPhone", "iPad"}) {
                const std::string identifier = prefix + std::to_string(major) + "," + std::to_string(minor);
                const auto name = IOSDeviceDiscovery::marketingName(identifier);
                if (!name)
                    continue;
                ++checked;
                const DeviceFrameDefinition* found = catalog.definition(identifier, std::nullopt);
                ASSERT_NE(found, nullptr) << identifier << " " << *name;
                EXPECT_EQ(found->deviceFamily, IOSDeviceDiscovery::classifyModelIdentifier(identifier)) << *name;
            }
        }
    }
    EXPECT_EQ(checked, IOSDeviceDiscovery::marketingNameCount());
}

TEST(ShippedDeviceFrames, PicturesMatchTheIndex)
{
    const auto& catalog = DeviceFrameCatalog::shared();
    const auto folder = DeviceFrameCatalog::sharedFolder();
    ASSERT_FALSE(folder.empty());
    std::set<std::string> checkedShapes; // one picture per model and orientation is decoded
    for (const auto& definition : catalog.definitions()) {
        EXPECT_FALSE(definition.colors.empty()) << definition.id;
        for (const auto& color : definition.colors) {
            EXPECT_TRUE(color.hexColor.has_value()) << definition.id << " " << color.id;
            EXPECT_TRUE(color.assets.contains(portrait)) << definition.id << " " << color.id;
            for (const auto& [orientation, asset] : color.assets) {
                const std::string where = asset.relativeDirectory;
                const auto directory = folder / asset.relativeDirectory;
                const QSize size(int(asset.frameSize.width), int(asset.frameSize.height));
                EXPECT_EQ(QImageReader(QString::fromStdString((directory / "frame.png").string())).size(), size) << where;
                EXPECT_EQ(QImageReader(QString::fromStdString((directory / "mask.png").string())).size(), size) << where;
                if (!checkedShapes.insert(definition.id + std::to_string(int(orientation))).second)
                    continue;
                const QImage frame(QString::fromStdString((directory / "frame.png").string()));
                const QImage mask(QString::fromStdString((directory / "mask.png").string()));
                const QRect hole(int(std::lround(asset.screenRect.x * size.width())),
                                 int(std::lround(asset.screenRect.y * size.height())),
                                 int(std::lround(asset.screenRect.width * size.width())),
                                 int(std::lround(asset.screenRect.height * size.height())));
                // Open and white in the middle of the screen, closed and black just beyond each side.
                EXPECT_EQ(qAlpha(frame.pixel(hole.center())), 0) << where;
                EXPECT_EQ(qGray(mask.pixel(hole.center())), 255) << where;
                const int y = hole.top() + hole.height() * 3 / 4;
                const int x = hole.left() + hole.width() * 3 / 4;
                for (const QPoint outside : {QPoint(hole.left() - 3, y), QPoint(hole.right() + 3, y),
                                             QPoint(x, hole.top() - 3), QPoint(x, hole.bottom() + 3)}) {
                    EXPECT_EQ(qAlpha(frame.pixel(outside)), 255) << where;
                    EXPECT_EQ(qGray(mask.pixel(outside)), 0) << where;
                }
                for (const QPoint inside : {QPoint(hole.left() + 2, y), QPoint(hole.right() - 2, y),
                                            QPoint(x, hole.bottom() - 2)}) {
                    EXPECT_EQ(qAlpha(frame.pixel(inside)), 0) << where;
                    EXPECT_EQ(qGray(mask.pixel(inside)), 255) << where;
                }
            }
        }
    }
    // The picture that stands in for a catalog without pictures ships at its stated size.
    const auto& fallback = DeviceFrameCatalog::fallbackAsset();
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / fallback.relativeDirectory / "frame.png").string())).size(),
              QSize(1570, 2932));
}

} // namespace
} // namespace pal
