#pragma once
// The look the input cards share: the rounded card, the indented sub-row under a switch, the small
// grey note, the half-dimmed inert state while recording, and the device menu's title.

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace pal {

// A card with 12 points of padding and 8 between rows; `rows` receives its layout.
QWidget* inputCard(QVBoxLayout*& rows);
// The content moved 26 points in from the leading edge, past the row's icon.
QWidget* indentedRow(QWidget* content);
// Text in the small dim style of the cards' notes ("No camera found.").
QLabel* inputNote(const QString& text);
// Inert and drawn at half opacity, or back to normal.
void setInputsInert(QWidget* content, bool inert);

// The name of the chosen device when it is listed, else the fallback ("Choose a camera").
template <class Devices>
QString chosenDeviceName(const Devices& devices, const std::optional<std::string>& selected, const QString& fallback)
{
    if (selected)
        for (const auto& device : devices)
            if (device.id == *selected)
                return QString::fromStdString(device.name);
    return fallback;
}

} // namespace pal
