#pragma once
// Helpers shared by the interface kit's widget tests.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace pal::test {

// The widget's own painting (children included) over transparency, without the window
// background a top-level widget would get.
inline QImage renderAlone(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What the window shows, as plain ARGB for pixel reads.
inline QImage grabWindow(QWidget& window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Shows `window` and makes it the active one, so that focus and keys reach its widgets.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowExposed(&window) && QTest::qWaitForWindowActive(&window);
}

// The mean opacity of a picture, 0 to 255.
inline double meanAlpha(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return image.isNull() ? 0.0 : sum / (double(image.width()) * image.height());
}

}  // namespace pal::test
