#include "settings/ExportSettingsStoreChoices.h"

#include "export/ExportSettingsStore.h"

namespace pal {
namespace {

QString text(std::string_view raw)
{
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

// A value the page does not offer is no choice: the store keeps what it has.
template <typename Enum>
std::optional<Enum> choice(const QString& value)
{
    return enumFromRawValue<Enum>(value.toStdString());
}

} // namespace

ExportSettingsStoreChoices::ExportSettingsStoreChoices(ExportSettingsStore& store, QObject* parent)
    : ExportSettingsChoices(parent), m_store(store)
{
    connect(&store, &ExportSettingsStore::changed, this, &ExportSettingsChoices::changed);
}

QString ExportSettingsStoreChoices::format() const
{
    return text(rawValue(m_store.format()));
}

void ExportSettingsStoreChoices::setFormat(const QString& format)
{
    if (const auto value = choice<ExportFormat>(format))
        m_store.setFormat(*value);
}

QString ExportSettingsStoreChoices::resolution() const
{
    return text(rawValue(m_store.resolution()));
}

void ExportSettingsStoreChoices::setResolution(const QString& resolution)
{
    if (const auto value = choice<ExportResolutionPreset>(resolution))
        m_store.setResolution(*value);
}

std::int64_t ExportSettingsStoreChoices::frameRate() const
{
    return m_store.frameRate();
}

void ExportSettingsStoreChoices::setFrameRate(std::int64_t framesPerSecond)
{
    if (isAllowedFrameRate(m_store.format(), framesPerSecond))
        m_store.setFrameRate(framesPerSecond);
}

QString ExportSettingsStoreChoices::quality() const
{
    return text(rawValue(m_store.quality()));
}

void ExportSettingsStoreChoices::setQuality(const QString& quality)
{
    if (const auto value = choice<ExportQuality>(quality))
        m_store.setQuality(*value);
}

} // namespace pal
