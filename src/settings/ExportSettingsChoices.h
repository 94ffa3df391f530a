#pragma once
// What the export page edits: the export settings store's four choices, by the names the store
// keeps them under. The store answers to this through a small adapter, so the page never holds a
// copy of a choice and the store stays the one place they live.

#include <QObject>
#include <QString>

#include <cstdint>

namespace pal {

class ExportSettingsChoices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "mp4" or "gif".
    virtual QString format() const = 0;
    virtual void setFormat(const QString& format) = 0;
    // "hd1080", "qhd1440", "uhd2160" or "native".
    virtual QString resolution() const = 0;
    virtual void setResolution(const QString& resolution) = 0;
    // Frames per second of the current format: 30 or 60 for MP4, 10, 15 or 30 for GIF.
    virtual std::int64_t frameRate() const = 0;
    virtual void setFrameRate(std::int64_t framesPerSecond) = 0;
    // "smaller", "balanced" or "best"; MP4 only.
    virtual QString quality() const = 0;
    virtual void setQuality(const QString& quality) = 0;

signals:
    // Any choice changed, here or anywhere else the store is edited.
    void changed();
};

} // namespace pal
