#include "library/RelativeAge.h"

#include <QByteArray>
#include <QDateTime>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace pal {
namespace {

using namespace std::chrono;

struct Amount {
    long long value = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
};

// The largest non-zero calendar unit between two moments, earlier first.
Amount largestUnit(Timestamp earlier, Timestamp later)
{
    const auto earlierDay = floor<days>(earlier);
    const auto laterDay = floor<days>(later);
    const year_month_day from{earlierDay};
    const year_month_day to{laterDay};
    long long months = (int(to.year()) - int(from.year())) * 12LL + (int(unsigned(to.month())) - int(unsigned(from.month())));
    // A month is complete only once the day and time of the month are reached again.
    if (std::pair(unsigned(to.day()), later - laterDay) < std::pair(unsigned(from.day()), earlier - earlierDay))
        --months;
    if (months >= 12)
        return {months / 12, UDAT_REL_UNIT_YEAR};
    if (months > 0)
        return {months, UDAT_REL_UNIT_MONTH};
    const long long seconds = duration_cast<std::chrono::seconds>(later - earlier).count();
    if (seconds >= 7 * 86400)
        return {seconds / (7 * 86400), UDAT_REL_UNIT_WEEK};
    if (seconds >= 86400)
        return {seconds / 86400, UDAT_REL_UNIT_DAY};
    if (seconds >= 3600)
        return {seconds / 3600, UDAT_REL_UNIT_HOUR};
    if (seconds >= 60)
        return {seconds / 60, UDAT_REL_UNIT_MINUTE};
    return {seconds, UDAT_REL_UNIT_SECOND};
}

// Formatters are costly to make; cards ask for the same locale over and over.
std::shared_ptr<icu::RelativeDateTimeFormatter> formatterFor(const QLocale& locale)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> formatters;
    const std::lock_guard lock(mutex);
    auto& formatter = formatters[locale.name()];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU takes "C" for a language of its own, with English words but no English plurals ("1 hours
        // ago"); the POSIX locale is its name for what C means.
        const QByteArray name = locale.language() == QLocale::C ? QByteArrayLiteral("en_US_POSIX") : locale.name().toUtf8();
        auto made = std::make_shared<icu::RelativeDateTimeFormatter>(
            icu::Locale(name.constData()), nullptr, UDAT_STYLE_LONG,
            UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_SUCCESS(status))
            formatter = std::move(made);
    }
    return formatter;
}

} // namespace

QString relativeAgeText(Timestamp moment, Timestamp now, const QLocale& locale)
{
    const bool past = moment <= now;
    const Amount amount = past ? largestUnit(moment, now) : largestUnit(now, moment);
    if (const auto formatter = formatterFor(locale)) {
        icu::UnicodeString text;
        UErrorCode status = U_ZERO_ERROR;
        const double offset = past ? -double(amount.value) : double(amount.value);
        formatter->formatNumeric(past && amount.value == 0 ? -0.0 : offset, amount.unit, text, status);
        if (U_SUCCESS(status))
            return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }
    const auto since = duration_cast<milliseconds>(moment.time_since_epoch()).count();
    return locale.toString(QDateTime::fromMSecsSinceEpoch(since), QLocale::ShortFormat);
}

} // namespace pal
