#include "ui/tokens/DarkLook.h"

#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace pal {
namespace {

constexpr qreal applicationFontSize = 13;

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
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    application.setPalette(darkPalette());
    application.setFont(Theme::font(applicationFontSize, QFont::Normal));
}

}  // namespace pal
