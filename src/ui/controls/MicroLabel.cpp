#include "ui/controls/MicroLabel.h"

#include "ui/tokens/Theme.h"

namespace pal {
namespace {
constexpr qreal microLabelTrackingPixels = 0.8;
}

MicroLabel::MicroLabel(const QString& text, qreal size, const QColor& color, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont captionFont = Theme::font(size, QFont::DemiBold, Theme::FontDesign::rounded);
    captionFont.setCapitalization(QFont::AllUppercase);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, microLabelTrackingPixels);
    setFont(captionFont);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
    setText(text);
}

}  // namespace pal
