#pragma once

#include <QColor>
#include <QLabel>

namespace pal {

// The small upper-case caption that heads setting sections: semibold, tracked 0.8, shown in
// capitals whatever case the text has (the text itself is kept as given).
class MicroLabel : public QLabel {
    Q_OBJECT
public:
    MicroLabel(const QString& text, qreal size, const QColor& color, QWidget* parent = nullptr);
};

}  // namespace pal
