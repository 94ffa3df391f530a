#pragma once
// Pictures the compositor tests draw with: a screen recording frame that looks like a desktop
// (wallpaper, two windows, lines of text) and a camera frame. Drawn with QPainter, so the same on
// every run; opaque, as decoded video frames are.

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pal::testing {

inline QImage sampleDesktop(QSize size = {1280, 720})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QLinearGradient wallpaper(0, 0, w, h);
    wallpaper.setColorAt(0, QColor(40, 70, 140));
    wallpaper.setColorAt(1, QColor(120, 60, 150));
    p.fillRect(image.rect(), wallpaper);
    p.fillRect(QRectF(0, 0, w, h * 0.035), QColor(20, 20, 28));
    const auto window = [&](QRectF frame, QColor title) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(246, 246, 248));
        p.drawRoundedRect(frame, h * 0.012, h * 0.012);
        p.setBrush(title);
        p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), h * 0.05));
        p.setBrush(QColor(200, 205, 215));
        for (int i = 0; i < 8; ++i)
            p.drawRect(QRectF(frame.left() + w * 0.02, frame.top() + h * (0.09 + 0.05 * i),
                              frame.width() * (0.5 + 0.06 * (i % 5)), h * 0.018));
    };
    window(QRectF(w * 0.06, h * 0.1, w * 0.5, h * 0.6), QColor(60, 120, 230));
    window(QRectF(w * 0.45, h * 0.3, w * 0.45, h * 0.55), QColor(230, 120, 60));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, int(h * 0.05)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    p.drawText(QRectF(w * 0.47, h * 0.6, w * 0.4, h * 0.1), Qt::AlignLeft, QStringLiteral("Quarterly report"));
    return image;
}

inline QImage sampleCamera(QSize size = {640, 480})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient room(0, 0, 0, size.height());
    room.setColorAt(0, QColor(90, 110, 100));
    room.setColorAt(1, QColor(50, 60, 55));
    p.fillRect(image.rect(), room);
    const QPointF face(size.width() * 0.5, size.height() * 0.45);
    QRadialGradient skin(face, size.height() * 0.25);
    skin.setColorAt(0, QColor(240, 200, 170));
    skin.setColorAt(1, QColor(200, 150, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    p.drawEllipse(face, size.height() * 0.2, size.height() * 0.25);
    // A mark on the left, so a mirrored picture shows.
    p.setBrush(QColor(220, 40, 40));
    p.drawRect(QRectF(0, 0, size.width() * 0.2, size.height() * 0.2));
    return image;
}

inline QImage uniformImage(QSize size, QColor color, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// Where pictures a person should look at are written: PAL_SCREENSHOT_DIR, else the build's folder.
inline std::filesystem::path screenshotFolder()
{
    const char* chosen = std::getenv("PAL_SCREENSHOT_DIR");
    const std::filesystem::path folder = chosen && *chosen ? chosen : PAL_COMPOSITOR_FRAMES_DIR;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? std::filesystem::path() : folder;
}

inline void saveScreenshot(const QImage& image, const std::string& name)
{
    const auto folder = screenshotFolder();
    if (!folder.empty())
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

} // namespace pal::testing
