#pragma once
// The small pickers of the Animation section: a row of kind tiles (entrance, exit, typing) and the
// 3 × 3 grid of slide directions. A click always reports its option, also the one already chosen,
// so choosing the same kind again starts that phase afresh.

#include <QWidget>
#include <QVariant>

#include <vector>

namespace pal {

class SymbolChoiceTile;

struct PickerChoice {
    QVariant value; // null: "None"
    QString title;
    QString symbol;
    QString tooltip;
};

// The tiles side by side, sharing the row's width.
class KindPicker : public QWidget {
    Q_OBJECT
public:
    explicit KindPicker(std::vector<PickerChoice> choices, QWidget* parent = nullptr);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    const std::vector<SymbolChoiceTile*>& tiles() const { return m_tiles; }
    SymbolChoiceTile* tile(const QString& title) const;

signals:
    void selectionEdited(const QVariant& value);

private:
    QVariant m_selection;
    std::vector<SymbolChoiceTile*> m_tiles;
    std::vector<PickerChoice> m_choices;
};

// Eight arrows around an empty centre; each arrow is the edge or corner a slide comes from.
class SlideDirectionPicker : public QWidget {
    Q_OBJECT
public:
    // `cells` row by row; a null value is the centre.
    explicit SlideDirectionPicker(std::vector<PickerChoice> cells, QWidget* parent = nullptr);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    const std::vector<SymbolChoiceTile*>& cells() const { return m_cells; }
    SymbolChoiceTile* cell(const QString& title) const;

signals:
    void selectionEdited(const QVariant& value);

private:
    QVariant m_selection;
    std::vector<SymbolChoiceTile*> m_cells;
    std::vector<PickerChoice> m_cellChoices;
};

// The options of the pickers, in their order.
std::vector<PickerChoice> animationKindChoices();
std::vector<PickerChoice> typingKindChoices();
std::vector<PickerChoice> slideDirectionCells();

} // namespace pal
