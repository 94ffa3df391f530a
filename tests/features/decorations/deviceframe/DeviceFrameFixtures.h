#pragma once
// Small device frame folders made at run time: a grey body with a transparent screen hole (placed
// off centre, so a turn the wrong way shows) and a mask that is white over the hole.

#include "features/decorations/deviceframe/DeviceFrameAssets.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace pal::testing {

struct FrameFixture {
    QSize size{40, 80};
    QRect hole{6, 10, 20, 50};
    bool withFrame = true;
    bool withMask = true;
};

class DeviceFrameFolder {
public:
    std::filesystem::path root() const { return std::filesystem::path(m_dir.path().toStdString()); }

    // Writes <root>/<directory>/{frame,mask}.png and returns the asset the index would describe.
    DeviceFrameAsset add(const std::string& directory, const FrameFixture& f = {})
    {
        const auto folder = root() / directory;
        std::filesystem::create_directories(folder);
        if (f.withFrame) {
            QImage frame(f.size, QImage::Format_ARGB32);
            frame.fill(QColor(90, 90, 90));
            for (int y = f.hole.top(); y <= f.hole.bottom(); ++y)
                for (int x = f.hole.left(); x <= f.hole.right(); ++x)
                    frame.setPixel(x, y, 0);
            frame.save(QString::fromStdString((folder / "frame.png").string()));
        }
        if (f.withMask) {
            QImage mask(f.size, QImage::Format_Grayscale8);
            mask.fill(Qt::black);
            QPainter(&mask).fillRect(f.hole, Qt::white);
            mask.save(QString::fromStdString((folder / "mask.png").string()));
        }
        const double w = f.size.width();
        const double h = f.size.height();
        return {directory, {f.hole.x() / w, f.hole.y() / h, f.hole.width() / w, f.hole.height() / h}, {w, h}};
    }

private:
    QTemporaryDir m_dir;
};

inline DeviceFrameDefinition definitionWith(std::vector<DeviceFrameColorOption> colors,
                                            DeviceClass family = DeviceClass::iPhone)
{
    return {"fixture", "fixture", family, "Fixture", std::move(colors)};
}

inline DeviceFrameColorOption colorWith(std::string id, std::map<DeviceOrientationMode, DeviceFrameAsset> assets)
{
    return {id, id, std::nullopt, std::move(assets)};
}

} // namespace pal::testing
