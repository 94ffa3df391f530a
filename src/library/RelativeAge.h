#pragma once
// How long ago a moment was, in the user's language ("2 hours ago", "vor 2 Stunden"): the largest
// calendar unit that is not zero (years, months, weeks, days, hours, minutes, seconds), worded by
// ICU. A moment in the future reads "in 2 hours".

#include "project/IsoDate.h"

#include <QLocale>
#include <QString>

namespace pal {

QString relativeAgeText(Timestamp moment, Timestamp now, const QLocale& locale = QLocale());

} // namespace pal
