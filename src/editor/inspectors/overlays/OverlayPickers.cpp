#include "editor/inspectors/overlays/OverlayPickers.h"

#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "ui/tokens/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace pal {

namespace {

constexpr int rowSpacing = 6;
constexpr QSize directionCell{38, 34};
constexpr qreal centreDot = 5;

// A kind tile: a 12-point symbol over a 9-point title; a direction cell shows its arrow alone.
SymbolChoiceTile* pickerTile(const PickerChoice& choice, bool symbolOnly, QWidget* parent)
{
    SymbolChoiceTile::Look look;
    look.chosenInk = Theme::accentSoft();
    look.idleInk = QColor::fromRgbF(1, 1, 1, 0.62);
    look.symbolOnly = symbolOnly;
    if (symbolOnly)
        look.symbolSize = 13;
    auto* tile = new SymbolChoiceTile(choice.title, choice.symbol, look, parent);
    tile->setToolTip(choice.tooltip.isEmpty() ? choice.title : choice.tooltip);
    return tile;
}

bool sameChoice(const QVariant& a, const QVariant& b) { return a.isNull() ? b.isNull() : !b.isNull() && a == b; }

// The empty middle of the direction grid: a faint dot, no button.
class CentreDot : public QWidget {
public:
    CentreDot() { setFixedSize(directionCell); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.14));
        painter.drawEllipse(QRectF(rect()).center(), centreDot / 2, centreDot / 2);
    }
};

} // namespace

KindPicker::KindPicker(std::vector<PickerChoice> choices, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    for (const PickerChoice& choice : choices) {
        auto* tile = pickerTile(choice, false, this);
        tile->setChosen(sameChoice(choice.value, m_selection));
        connect(tile, &QAbstractButton::clicked, this, [this, value = choice.value] {
            setSelection(value);
            emit selectionEdited(value);
        });
        row->addWidget(tile, 1, Qt::AlignVCenter);
        m_tiles.push_back(tile);
        m_choices.push_back(choice);
    }
}

void KindPicker::setSelection(const QVariant& selection)
{
    m_selection = selection;
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChosen(sameChoice(m_choices[i].value, selection));
}

SymbolChoiceTile* KindPicker::tile(const QString& title) const
{
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        if (m_choices[i].title == title)
            return m_tiles[i];
    return nullptr;
}

SlideDirectionPicker::SlideDirectionPicker(std::vector<PickerChoice> cells, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(rowSpacing);
    grid->setVerticalSpacing(rowSpacing);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int row = int(i / 3);
        const int column = int(i % 3);
        if (cells[i].value.isNull()) {
            auto* dot = new CentreDot;
            dot->setAccessibleName(QString());
            grid->addWidget(dot, row, column);
            continue;
        }
        PickerChoice choice = cells[i];
        choice.tooltip = choice.title;
        auto* cell = pickerTile(choice, true, this);
        cell->setFixedSize(directionCell);
        connect(cell, &QAbstractButton::clicked, this, [this, value = choice.value] {
            setSelection(value);
            emit selectionEdited(value);
        });
        grid->addWidget(cell, row, column);
        m_cells.push_back(cell);
        m_cellChoices.push_back(choice);
    }
    outer->addStretch(1);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void SlideDirectionPicker::setSelection(const QVariant& selection)
{
    m_selection = selection;
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setChosen(sameChoice(m_cellChoices[i].value, selection));
}

SymbolChoiceTile* SlideDirectionPicker::cell(const QString& title) const
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cellChoices[i].title == title)
            return m_cells[i];
    return nullptr;
}

std::vector<PickerChoice> animationKindChoices()
{
    return {
        {{}, QStringLiteral("None"), QStringLiteral("minus"), QStringLiteral("No animation")},
        {QStringLiteral("fade"), QStringLiteral("Fade"), QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Animate opacity")},
        {QStringLiteral("slide"), QStringLiteral("Slide"), QStringLiteral("arrow.right"),
         QStringLiteral("Move in or out from a canvas edge")},
        {QStringLiteral("scale"), QStringLiteral("Scale"), QStringLiteral("arrow.up.left.and.arrow.down.right"),
         QStringLiteral("Animate the overlay's size")},
        {QStringLiteral("pop"), QStringLiteral("Pop"), QStringLiteral("sparkles"),
         QStringLiteral("Use a quick overshooting scale animation")},
    };
}

std::vector<PickerChoice> typingKindChoices()
{
    return {
        {{}, QStringLiteral("None"), QStringLiteral("minus"), QStringLiteral("Show the whole text at once")},
        {QStringLiteral("typewriter"), QStringLiteral("Type"), QStringLiteral("keyboard"), QStringLiteral("Reveal one character at a time")},
        {QStringLiteral("caret"), QStringLiteral("Caret"), QStringLiteral("cursor.rays"), QStringLiteral("Type with a blinking caret")},
        {QStringLiteral("words"), QStringLiteral("Words"), QStringLiteral("text.word.spacing"), QStringLiteral("Reveal one word at a time")},
        {QStringLiteral("fade"), QStringLiteral("Fade"), QStringLiteral("circle.dotted"), QStringLiteral("Fade characters in, staggered")},
    };
}

std::vector<PickerChoice> slideDirectionCells()
{
    const auto cell = [](const char* value, const char* title, const char* symbol) {
        return PickerChoice{QString::fromLatin1(value), QString::fromLatin1(title), QString::fromLatin1(symbol), {}};
    };
    return {
        cell("topLeading", "From Top Left", "arrow.up.left"),
        cell("top", "From Top", "arrow.up"),
        cell("topTrailing", "From Top Right", "arrow.up.right"),
        cell("leading", "From Left", "arrow.left"),
        PickerChoice{},
        cell("trailing", "From Right", "arrow.right"),
        cell("bottomLeading", "From Bottom Left", "arrow.down.left"),
        cell("bottom", "From Bottom", "arrow.down"),
        cell("bottomTrailing", "From Bottom Right", "arrow.down.right"),
    };
}

} // namespace pal
