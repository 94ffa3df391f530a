#pragma once
// What the editor shows in a place whose part isn't there yet: a quiet card that says what will be
// there, and a crop window that says the same.

#include <QString>
#include <QWidget>

namespace pal {

class EditorPlaceholderCard : public QWidget {
    Q_OBJECT
public:
    EditorPlaceholderCard(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_detail;
};

EditorPlaceholderCard* makeStagePlaceholder();
EditorPlaceholderCard* makeTimelinePlaceholder();
// A top-level window with the crop placeholder and a Done button that closes it.
QWidget* makeCropWindowPlaceholder();

} // namespace pal
