#pragma once
// The small pickers of the Animation section: a row of kind tiles (entrance, exit, typing) and the
// 3 × 3 grid of slide directions. A click always reports its option, also the one already chosen,
// so choosing the same kind again starts that phase afresh.

#include <QAbstractButton>
#include <QVariant>

#include <vector>

namespace pal {

struct PickerChoice {
    QVariant value; // null: "None"
    QString title;
    QString symbol;
    QString tooltip;
};

// A symbol over a title on a glass chip, lit while chosen.
class PickerTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit PickerTile(const PickerChoice& choice, QWidget* parent = nullptr);
    const PickerChoice& choice() const { return m_choice; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    PickerChoice m_choice;
    bool m_chosen = false;
};

// The tiles side by side, sharing the row's width.
class KindPicker : public QWidget {
    Q_OBJECT
public:
    explicit KindPicker(std::vector<PickerChoice> choices, QWidget* parent = nullptr);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    const std::vector<PickerTile*>& tiles() const { return m_tiles; }
    PickerTile* tile(const QString& title) const;

signals:
    void selectionEdited(const QVariant& value);

private:
    QVariant m_selection;
    std::vector<PickerTile*> m_tiles;
};

// Eight arrows around an empty centre; each arrow is the edge or corner a slide comes from.
class SlideDirectionPicker : public QWidget {
    Q_OBJECT
public:
    // `cells` row by row; a null value is the centre.
    explicit SlideDirectionPicker(std::vector<PickerChoice> cells, QWidget* parent = nullptr);
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);
    const std::vector<PickerTile*>& cells() const { return m_cells; }
    PickerTile* cell(const QString& title) const;

signals:
    void selectionEdited(const QVariant& value);

private:
    QVariant m_selection;
    std::vector<PickerTile*> m_cells;
};

// The options of the pickers, in their order.
std::vector<PickerChoice> animationKindChoices();
std::vector<PickerChoice> typingKindChoices();
std::vector<PickerChoice> slideDirectionCells();

} // namespace pal
