#pragma once
// What the files of the Overlays tab share: the layout helpers and the shape of the selected
// overlay's editing sections. Not for use outside the tab.

#include "project/MediaOverlay.h"
#include "project/Uuid.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <string>

namespace pal::overlayinspector {

inline QColor captionColor() { return QColor::fromRgbF(1, 1, 1, 0.42); }

inline QWidget* column(int spacing, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

inline void add(QWidget* stack, QWidget* child) { stack->layout()->addWidget(child); }

inline QLabel* caption(const QString& text, const QColor& color)
{
    QLabel* label = makePlainLabel(text, Theme::font(11, QFont::Normal), color, nullptr);
    label->setWordWrap(true);
    return label;
}

enum class OverlayKind { media, highlight, blur, text };

// What decides the editing sections of the selected overlay.
struct EditingShape {
    Uuid id;
    OverlayKind kind = OverlayKind::media;
    std::optional<OverlayAnimationKind> entrance;
    std::optional<OverlayAnimationKind> exit;
    bool typing = false;
    std::optional<std::string> fontName;
    bool fontInstalled = true;
    bool operator==(const EditingShape&) const = default;
};

} // namespace pal::overlayinspector
