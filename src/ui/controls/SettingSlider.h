#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui/controls/SliderGeometry.h"

namespace pal {

class ElidedLabel;
class GlassSlider;

// A text-only button in the plain style: secondary text when enabled, tertiary when disabled,
// or a colour of the caller's. Space and Enter click it while it has focus.
class PlainTextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainTextButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The text's colour while enabled (pressed, it dims).
    void setTextColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QColor> textColor_;
};

// The setting row of the side panels: the title with the formatted value at the right, and
// below it a GlassSlider with, when there is a reset value, a "Reset" button that is disabled
// while the value is within 0.0001 of it. The value belongs to the caller, as with GlassSlider.
// Screen readers reach the row through its slider, named by the title and spoken as the
// formatted value. A long title gives way to the value with an ellipsis.
class SettingSlider : public QWidget {
    Q_OBJECT
public:
    using Formatter = std::function<QString(double)>;

    SettingSlider(const QString& title, SliderRange range, Formatter format,
                  std::optional<double> resetValue = std::nullopt, QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);
    QString title() const { return title_; }
    QString formattedValue() const;
    GlassSlider* slider() const { return slider_; }
    // Null when the row has no reset value.
    QAbstractButton* resetButton() const { return reset_; }

signals:
    void valueEdited(double value);
    void dragEnded();

private:
    void showValue();

    QString title_;
    Formatter format_;
    std::optional<double> resetValue_;
    GlassSlider* slider_;
    ElidedLabel* titleLabel_;
    ElidedLabel* valueLabel_;
    PlainTextButton* reset_ = nullptr;
};

}  // namespace pal
