#pragma once

#include <QColor>

#include "ui/controls/TextAndSymbol.h"

namespace pal {

// The small upper-case caption that heads setting sections: semibold, tracked 0.8, shown in
// capitals whatever case the text has (the text itself is kept as given). A caption longer
// than its room is cut with an ellipsis.
class MicroLabel : public ElidedLabel {
    Q_OBJECT
public:
    MicroLabel(const QString& text, qreal size, const QColor& color, QWidget* parent = nullptr);
};

}  // namespace pal
