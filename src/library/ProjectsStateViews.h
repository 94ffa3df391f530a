#pragma once
// What the projects screen shows when it has no cards to show: a card with a symbol, a title, a
// message and one button (load error, empty folder, no match), or the loading state. The screen
// sets them on its glass panel.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace pal {

class SecondaryButton;
class SymbolLabel;

class ProjectsStateCard : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsStateCard(QWidget* parent = nullptr);

    void present(const QString& symbol, const QString& title, const QString& message, const QString& actionTitle);
    QString symbol() const { return m_symbolName; }
    QString title() const;
    QString message() const;
    QAbstractButton* actionButton() const;

signals:
    void actionClicked();

private:
    QString m_symbolName;
    QWidget* m_content;
    SymbolLabel* m_symbol = nullptr;
    QLabel* m_title;
    QLabel* m_message;
    SecondaryButton* m_action;
};

class ProjectsLoadingState : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsLoadingState(QWidget* parent = nullptr);
};

} // namespace pal
