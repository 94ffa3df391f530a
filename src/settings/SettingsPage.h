#pragma once
// What the pages of the settings screen share: a column of titled sections, wrapped captions, and
// the warning line that shows a refusal under the control it belongs to.

#include "project/EnumRawValue.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <initializer_list>
#include <optional>

class QVBoxLayout;

namespace pal {

class PanelSection;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

protected:
    PanelSection* addSection(const QString& title, QWidget* content, QWidget* accessory = nullptr);
    // Content without a heading, below what is already there.
    void addContent(QWidget* content);

private:
    QVBoxLayout* m_column;
};

// The rows one above the other, `spacing` apart.
QWidget* stackRows(std::initializer_list<QWidget*> rows, int spacing);

// A wrapped caption in the kit's tertiary text.
QLabel* makeCaption(const QString& text, QWidget* parent = nullptr);

// A wrapped message in the warning colour; hidden while there is none.
class MessageLabel : public QLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);
    void setMessage(const std::optional<QString>& message);
    const std::optional<QString>& message() const { return m_message; }

private:
    std::optional<QString> m_message;
};

// Pickers carry an enumeration's cases as their stored names.
template <RawValueEnum E>
QVariant pickerValue(E value)
{
    const std::string_view raw = rawValue(value);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

template <RawValueEnum E>
std::optional<E> pickedCase(const QVariant& value)
{
    return enumFromRawValue<E>(value.toString().toStdString());
}

} // namespace pal
