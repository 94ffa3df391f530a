#include "ui/tokens/DarkLook.h"

#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace pal {
namespace {

constexpr qreal applicationFontSize = 13;
constexpr qreal toolTipFontSize = 12;

// Fusion, with tooltips drawn as the kit's raised surface edged by a hairline instead of a frame
// in the text colour.
class DarkLookStyle : public QProxyStyle {
public:
    DarkLookStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_PanelTipLabel)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->fillRect(option->rect, option->palette.toolTipBase());
        // The hairline mixed into the fill: tooltip windows have no see-through edge to blend with.
        painter->setPen(Theme::mixColors(Theme::surfaceRaised(), Qt::white, 0.14));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(option->rect).adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

void setBoth(QPalette& palette, QPalette::ColorRole role, const QColor& active, const QColor& disabled)
{
    palette.setColor(QPalette::All, role, active);
    palette.setColor(QPalette::Disabled, role, disabled);
}

}  // namespace

QPalette darkPalette()
{
    const QColor raised = Theme::surfaceRaised();
    QPalette palette;
    setBoth(palette, QPalette::Window, Theme::windowBackground(), Theme::windowBackground());
    setBoth(palette, QPalette::WindowText, Theme::textPrimary(), Theme::textTertiary());
    setBoth(palette, QPalette::Base, Theme::surface(), Theme::surface());
    setBoth(palette, QPalette::AlternateBase, Theme::mixColors(Theme::surface(), raised, 0.5),
            Theme::surface());
    setBoth(palette, QPalette::Text, Theme::textPrimary(), Theme::textTertiary());
    setBoth(palette, QPalette::PlaceholderText, Theme::textTertiary(), Theme::textTertiary());
    setBoth(palette, QPalette::Button, Theme::controlFill(), Theme::controlFill());
    setBoth(palette, QPalette::ButtonText, Theme::textPrimary(), Theme::textTertiary());
    setBoth(palette, QPalette::BrightText, Qt::white, Theme::textSecondary());
    setBoth(palette, QPalette::ToolTipBase, raised, raised);
    setBoth(palette, QPalette::ToolTipText, Theme::textPrimary(), Theme::textTertiary());
    setBoth(palette, QPalette::Highlight, Theme::accent(), raised);
    setBoth(palette, QPalette::HighlightedText, Qt::white, Theme::textSecondary());
    setBoth(palette, QPalette::Link, Theme::accentSoft(), Theme::textTertiary());
    setBoth(palette, QPalette::LinkVisited, Theme::accentHighlight(), Theme::textTertiary());
    // The bevel shades that styles draw frames and separators with, around the control fill.
    // Disabled text is etched with the light shade; on a dark look that reads as a ghost copy.
    setBoth(palette, QPalette::Light, raised.lighter(150), Qt::transparent);
    setBoth(palette, QPalette::Midlight, raised.lighter(125), raised.lighter(110));
    setBoth(palette, QPalette::Mid, Theme::mixColors(raised, Theme::surface(), 0.5), Theme::surface());
    setBoth(palette, QPalette::Dark, Theme::surface(), Theme::surface());
    setBoth(palette, QPalette::Shadow, Theme::backdrop(), Theme::backdrop());
    return palette;
}

void applyDarkLook(QApplication& application)
{
    application.setStyle(new DarkLookStyle);
    application.setPalette(darkPalette());
    application.setFont(Theme::font(applicationFontSize, QFont::Normal));
    // Tooltips keep a palette of their own, taken from the desktop's theme (light on most).
    QToolTip::setPalette(darkPalette());
    QToolTip::setFont(Theme::font(toolTipFontSize, QFont::Normal));
}

}  // namespace pal
