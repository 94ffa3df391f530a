#pragma once

// The command line of the editor's screenshot programs: "[--scale N] <folder>". Read before the
// QApplication is made, since the scale and the platform must be set first.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>

namespace pal::test {

struct GalleryArguments {
    QString folder;
    QString suffix; // "@2x" for --scale 2, so both scales can share a folder
};

inline std::optional<GalleryArguments> readGalleryArguments(int argc, char** argv)
{
    GalleryArguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            qputenv("QT_SCALE_FACTOR", argv[++i]);
            arguments.suffix = QStringLiteral("@%1x").arg(QString::fromLatin1(argv[i]));
        } else {
            arguments.folder = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (arguments.folder.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--scale N] <folder>\n", argc > 0 ? argv[0] : "gallery");
        return std::nullopt;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return arguments;
}

} // namespace pal::test
