#include "editor/inspectors/overlays/OverlayPickers.h"

#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace pal {

namespace {

constexpr qreal tileRadius = 9;
constexpr qreal tileInset = 7;
constexpr qreal symbolFrame = 14;
constexpr qreal titleGap = 4;
constexpr int rowSpacing = 6;
constexpr QSize directionCell{38, 34};
constexpr qreal centreDot = 5;

QFont titleFont() { return Theme::font(9, QFont::DemiBold, Theme::FontDesign::rounded); }

QColor tileInk(bool chosen) { return chosen ? Theme::accentSoft() : QColor::fromRgbF(1, 1, 1, 0.62); }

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

PickerTile::PickerTile(const PickerChoice& choice, QWidget* parent) : QAbstractButton(parent), m_choice(choice)
{
    setText(choice.title);
    setAccessibleName(choice.title);
    setToolTip(choice.tooltip.isEmpty() ? choice.title : choice.tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Checkable so that screen readers hear the chosen tile as checked; a click doesn't check it, the
    // picker does.
    setCheckable(true);
}

void PickerTile::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    setChecked(chosen);
    update();
}

QSize PickerTile::sizeHint() const
{
    if (text().isEmpty() || m_choice.title.isEmpty())
        return directionCell;
    const QFontMetricsF metrics(titleFont());
    return {int(metrics.horizontalAdvance(text())) + 8, int(tileInset * 2 + symbolFrame + titleGap + metrics.height())};
}

QSize PickerTile::minimumSizeHint() const { return {24, sizeHint().height()}; }

void PickerTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, m_chosen ? 1.0 : 0.0);
    const QColor ink = tileInk(m_chosen);
    const bool symbolOnly = property("symbolOnly").toBool();
    const qreal symbolSize = symbolOnly ? 13 : 12;
    const qreal symbolTop = symbolOnly ? (height() - symbolSize) / 2 : tileInset + (symbolFrame - symbolSize) / 2;
    painter.drawPixmap(QPointF((width() - symbolSize) / 2, symbolTop),
                       tintedSymbol(m_choice.symbol, symbolSize, ink, devicePixelRatioF()));
    if (symbolOnly)
        return;
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, tileInset + symbolFrame + titleGap, width(), metrics.height()), Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, width() - 4));
}

KindPicker::KindPicker(std::vector<PickerChoice> choices, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    for (const PickerChoice& choice : choices) {
        auto* tile = new PickerTile(choice, this);
        tile->setChosen(sameChoice(choice.value, m_selection));
        connect(tile, &QAbstractButton::clicked, this, [this, value = choice.value] {
            setSelection(value);
            emit selectionEdited(value);
        });
        row->addWidget(tile, 1, Qt::AlignVCenter);
        m_tiles.push_back(tile);
    }
}

void KindPicker::setSelection(const QVariant& selection)
{
    m_selection = selection;
    for (PickerTile* tile : m_tiles)
        tile->setChosen(sameChoice(tile->choice().value, selection));
}

PickerTile* KindPicker::tile(const QString& title) const
{
    for (PickerTile* tile : m_tiles)
        if (tile->choice().title == title)
            return tile;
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
        auto* cell = new PickerTile(choice, this);
        cell->setProperty("symbolOnly", true);
        cell->setFixedSize(directionCell);
        connect(cell, &QAbstractButton::clicked, this, [this, value = choice.value] {
            setSelection(value);
            emit selectionEdited(value);
        });
        grid->addWidget(cell, row, column);
        m_cells.push_back(cell);
    }
    outer->addStretch(1);
    outer->addLayout(grid);
    outer->addStretch(1);
}

void SlideDirectionPicker::setSelection(const QVariant& selection)
{
    m_selection = selection;
    for (PickerTile* cell : m_cells)
        cell->setChosen(sameChoice(cell->choice().value, selection));
}

PickerTile* SlideDirectionPicker::cell(const QString& title) const
{
    for (PickerTile* cell : m_cells)
        if (cell->choice().title == title)
            return cell;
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
