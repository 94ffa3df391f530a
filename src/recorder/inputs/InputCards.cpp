#include "recorder/inputs/InputCards.h"

#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pal {

QWidget* inputCard(QVBoxLayout*& rows)
{
    auto* card = new GlassInset(20, QColor::fromRgbF(0.18, 0.188, 0.204));
    rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(8);
    return card;
}

QWidget* indentedRow(QWidget* content)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(26, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignLeft);
    return holder;
}

QLabel* inputNote(const QString& text)
{
    return makePlainLabel(text, Theme::font(11, QFont::Normal), QColor::fromRgbF(1, 1, 1, 0.42), nullptr);
}

void setInputsInert(QWidget* content, bool inert)
{
    content->setEnabled(!inert);
    if (inert) {
        auto* effect = new QGraphicsOpacityEffect(content);
        effect->setOpacity(0.5);
        content->setGraphicsEffect(effect);
    } else {
        content->setGraphicsEffect(nullptr);
    }
}

} // namespace pal
