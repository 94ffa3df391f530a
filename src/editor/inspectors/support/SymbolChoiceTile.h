#pragma once
// A symbol over a title on a glass chip, lit while it is the chosen one of its group (the kinds of
// background, the kinds and directions of an overlay's animation, in the inspectors). To a screen reader it is one
// choice of its group, checked while chosen; Space or Enter choose it while it has focus. A click
// never changes the choice by itself: the group sets it.

#include <QAbstractButton>
#include <QColor>

namespace pal {

class SymbolChoiceTile : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        qreal radius = 9;      // the chip's corners
        qreal inset = 7;       // above the symbol's box and below the title
        qreal symbolBox = 14;  // the symbol is centred in a box this high
        qreal symbolSize = 12;
        qreal titleGap = 4;    // between the symbol's box and the title
        qreal titlePoints = 9; // semibold, rounded
        qreal titleLine = 0;   // the title's line height; 0: the font's own
        // The width the tile asks for; 0: the title's own width.
        int preferredWidth = 0;
        QColor chosenInk;
        QColor idleInk;
        // The symbol alone, centred (the title is still what a screen reader hears).
        bool symbolOnly = false;
    };

    SymbolChoiceTile(const QString& title, const QString& symbol, Look look, QWidget* parent = nullptr);

    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    QFont titleFont() const;

    QString m_symbol;
    Look m_look;
    bool m_chosen = false;
};

} // namespace pal
