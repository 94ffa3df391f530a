#include "recorder/inputs/InputCards.h"

#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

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
    // Notes sit on the input cards' raised fill, where only the secondary grey reads well enough.
    return makePlainLabel(text, Theme::font(11, QFont::Normal), Theme::textSecondary(), nullptr);
}

void setInputsInert(QWidget* content, bool inert)
{
    // The controls dim themselves while disabled; dimming the whole card again would leave their
    // labels too faint to read.
    content->setEnabled(!inert);
}

} // namespace pal
