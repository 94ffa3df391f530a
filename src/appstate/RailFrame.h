#pragma once
// The one place a screen of the main window puts the navigation rail: at the window's leading edge,
// `inset` in from the window's edges, with the screen's content `spacing` beside it. Every screen
// that shows the rail (recorder, projects, editor, settings) is built in one, so the rail keeps its
// size and position when the user moves between them. It paints nothing; the screen behind it does.

#include <QWidget>

class QHBoxLayout;

namespace pal {

class NavigationRail;

class RailFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 10;
    static constexpr int spacing = 10;

    // Takes both widgets; a null rail leaves the content where it would be beside one.
    explicit RailFrame(NavigationRail* rail, QWidget* content, QWidget* parent = nullptr);

    NavigationRail* rail() const { return m_rail; }
    QWidget* content() const { return m_content; }
    // Puts `rail` in place of the one shown (or none); the old one is deleted.
    void setRail(NavigationRail* rail);

private:
    QHBoxLayout* m_row;
    NavigationRail* m_rail = nullptr;
    QWidget* m_content;
};

} // namespace pal
