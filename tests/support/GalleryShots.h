#pragma once
// The galleries' pictures: each is written as a PNG for a person to look at, and the texts in it are
// checked against the contrast limits (support/TextContrast.h). Every missing picture and every text
// below its limit is printed and counted; a gallery exits non-zero when there is any.

#include "support/TextContrast.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace pal::test {

class GalleryShots {
public:
    // Pictures go to `folder`, their names ending in "@2x" (or the ratio) when the program runs at a
    // device pixel ratio above one.
    explicit GalleryShots(QString folder)
        : m_folder(std::move(folder))
    {
        QDir().mkpath(m_folder);
    }

    QString path(const QString& name) const
    {
        const qreal ratio = qApp->devicePixelRatio();
        const QString suffix = ratio > 1.01 ? QStringLiteral("@%1x").arg(ratio) : QString();
        return m_folder + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
    }

    // A picture of `widget` as it paints itself now, with its children.
    bool take(QWidget& widget, const QString& name)
    {
        const TextBoxCollector::Shot shot = m_collector.shoot(widget);
        return keep(shot.picture, shot.boxes, name);
    }

    // A picture made elsewhere (a part of the screen, a composed picture) with the texts in it.
    bool keep(const QImage& picture, const std::vector<TextBox>& boxes, const QString& name)
    {
        const QString file = path(name);
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            ++m_failures;
            return false;
        }
        for (const QString& failure : contrastFailures(picture, boxes)) {
            std::fprintf(stderr, "%s: text below its contrast limit: %s\n", qPrintable(name), qPrintable(failure));
            ++m_failures;
        }
        ++m_written;
        return true;
    }

    TextBoxCollector& collector() { return m_collector; }
    int failures() const { return m_failures; }
    int written() const { return m_written; }
    // What the program returns: 0 when every picture was written and every text reads well enough.
    int exitCode() const
    {
        std::printf("%d pictures in %s, %d problems\n", m_written, qPrintable(m_folder), m_failures);
        return m_failures == 0 ? 0 : 1;
    }

private:
    QString m_folder;
    TextBoxCollector m_collector;
    int m_failures = 0;
    int m_written = 0;
};

} // namespace pal::test
