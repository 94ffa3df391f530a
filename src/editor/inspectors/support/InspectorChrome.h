#pragma once
// The small views every inspector is built from: help notes under a control, the empty state of a
// panel whose subject isn't selected, section labels and dividers, and the full-width button label.

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace pal {

// A short paragraph of help or status text, wrapped, in the secondary text colour.
class InspectorNote : public QWidget {
    Q_OBJECT
public:
    explicit InspectorNote(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

private:
    QLabel* m_label;
};

// The centred placeholder of a panel while nothing valid is selected: a symbol over a message.
class InspectorEmptyState : public QWidget {
    Q_OBJECT
public:
    InspectorEmptyState(const QString& icon, const QString& message, QWidget* parent = nullptr);
    QString icon() const { return m_icon; }
    QString message() const;
    void setMessage(const QString& message);

private:
    QString m_icon;
    QLabel* m_message;
};

// The small upper-case label that heads a group of controls.
class InspectorSectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSectionLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The hairline between two sections.
class InspectorSectionDivider : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSectionDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain button whose label — a symbol and a title — is centred across the full width available.
// Destructive buttons ("Delete Zoom") draw it in the kit's danger colour.
class FullWidthLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    FullWidthLabelButton(const QString& title, const QString& symbol, bool destructive = false, QWidget* parent = nullptr);
    bool isDestructive() const { return m_destructive; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    bool m_destructive;
    bool m_hovering = false;
};

// fullWidthLabel(title:systemImage:) as a button: the destructive buttons of the inspectors use it.
FullWidthLabelButton* fullWidthLabel(const QString& title, const QString& symbol, bool destructive = false,
                                     QWidget* parent = nullptr);

} // namespace pal
