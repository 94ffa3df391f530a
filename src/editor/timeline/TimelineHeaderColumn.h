#pragma once
// The fixed column at the strip's leading side that names each row: a small symbol and the row's
// caption in capitals, in the rows' order and heights. Headers hold no controls.

#include "editor/timeline/TimelineRows.h"

#include <QWidget>

#include <vector>

namespace pal::timeline {

class TimelineHeaderColumn : public QWidget {
    Q_OBJECT
public:
    explicit TimelineHeaderColumn(QWidget* parent = nullptr);

    void setRows(std::vector<TimelineRow> rows);
    const std::vector<TimelineRow>& rows() const { return m_rows; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TimelineRow> m_rows;
};

} // namespace pal::timeline
