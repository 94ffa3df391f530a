#include "ui/controls/MicroLabel.h"

#include "ui/tokens/Theme.h"

namespace pal {
namespace {

constexpr qreal microLabelTrackingPixels = 0.8;

QFont captionFont(qreal size)
{
    QFont font = Theme::font(size, QFont::DemiBold, Theme::FontDesign::rounded);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, microLabelTrackingPixels);
    return font;
}

}  // namespace

MicroLabel::MicroLabel(const QString& text, qreal size, const QColor& color, QWidget* parent)
    : ElidedLabel(text, captionFont(size), color, Qt::ElideRight, 1.0, parent)
{
}

}  // namespace pal
