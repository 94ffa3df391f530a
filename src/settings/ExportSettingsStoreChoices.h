#pragma once
// The export page's choices as the export settings store keeps them: reads and writes go straight to
// the store, and every change of the store, wherever it was made, reaches the page.

#include "settings/ExportSettingsChoices.h"

namespace pal {

class ExportSettingsStore;

class ExportSettingsStoreChoices : public ExportSettingsChoices {
    Q_OBJECT
public:
    // The store must outlive this object.
    explicit ExportSettingsStoreChoices(ExportSettingsStore& store, QObject* parent = nullptr);

    QString format() const override;
    void setFormat(const QString& format) override;
    QString resolution() const override;
    void setResolution(const QString& resolution) override;
    std::int64_t frameRate() const override;
    void setFrameRate(std::int64_t framesPerSecond) override;
    QString quality() const override;
    void setQuality(const QString& quality) override;

private:
    ExportSettingsStore& m_store;
};

} // namespace pal
