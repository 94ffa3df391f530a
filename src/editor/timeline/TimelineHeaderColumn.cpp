#include "editor/timeline/TimelineHeaderColumn.h"

#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pal::timeline {

namespace {
constexpr qreal symbolSize = 10;
constexpr qreal symbolLabelSpacing = 5;
constexpr qreal captionSize = 9;
constexpr qreal captionTracking = 0.8;
} // namespace

TimelineHeaderColumn::TimelineHeaderColumn(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(int(TimelineLayout::gutterWidth));
}

void TimelineHeaderColumn::setRows(std::vector<TimelineRow> rows)
{
    m_rows = std::move(rows);
    setFixedHeight(int(std::ceil(lanesHeight(m_rows))));
    update();
}

QSize TimelineHeaderColumn::sizeHint() const
{
    return {int(TimelineLayout::gutterWidth), int(std::ceil(lanesHeight(m_rows)))};
}

void TimelineHeaderColumn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey = Theme::textTertiary();
    QFont caption = Theme::font(captionSize, QFont::DemiBold, Theme::FontDesign::rounded);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, captionTracking);
    const QFontMetricsF metrics(caption);
    const qreal ratio = devicePixelRatioF();
    double top = 0;
    for (const TimelineRow& row : m_rows) {
        if (row.headerOpacity > 0) {
            painter.setOpacity(row.headerOpacity);
            const qreal mid = top + row.height / 2;
            const QPixmap glyph = tintedSymbol(QString::fromStdString(row.symbol), symbolSize, grey, ratio);
            if (!glyph.isNull())
                painter.drawPixmap(QRectF(0, mid - symbolSize / 2, symbolSize, symbolSize), glyph, QRectF(glyph.rect()));
            const qreal left = symbolSize + symbolLabelSpacing;
            const QString text = QString::fromStdString(row.title).toUpper();
            // Kept at its natural size: a caption longer than the column runs under the gap.
            painter.setFont(caption);
            painter.setPen(grey);
            painter.drawText(QRectF(left, mid - metrics.height() / 2, metrics.horizontalAdvance(text) + 2, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        top += row.height + TimelineLayout::rowSpacing;
    }
}

} // namespace pal::timeline
