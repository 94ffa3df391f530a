#pragma once
// What a person can read in a picture of a window: where its texts are, and how far each stands out
// from what lies under it, measured from the picture's pixels (WCAG contrast ratio). The galleries
// check every text they show against the limits: 4.5:1, or 3:1 for text of 18 pixels and more and
// for the labels of disabled controls.

#include "ui/controls/TextAndSymbol.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace pal::test {

inline double relativeLuminance(const QColor& color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One text as shown: what it says, where it lies in the picture (in the picture's pixels), its size
// in logical pixels and whether it belongs to a disabled control.
struct TextBox {
    QString name;
    QRect pixels;
    qreal pixelSize = 0;
    bool disabled = false;
};

inline double requiredContrast(const TextBox& box)
{
    return box.pixelSize >= 18 || box.disabled ? 3.0 : 4.5;
}

struct ContrastReading {
    double ratio = 0;
    QColor ink;
    QColor ground;
};

// The ground is the commonest colour in the box (text covers the lesser part of its own box); the
// ink is the pixel that stands out from it the most. Antialiased glyphs only reach their full colour
// where a stroke covers whole pixels, so this reads what the screen shows, not what was asked for.
inline ContrastReading measureContrast(const QImage& picture, const QRect& box)
{
    const QRect area = box.intersected(picture.rect());
    ContrastReading reading;
    if (area.width() < 2 || area.height() < 2)
        return reading;
    const QImage pixels = picture.copy(area).convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    const auto bucket = [](QRgb p) { return qRgb(qRed(p) & 0xF8, qGreen(p) & 0xF8, qBlue(p) & 0xF8); };
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[bucket(pixels.pixel(x, y))];
    const QRgb commonest = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
    long sums[3] = {0, 0, 0};
    long n = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (const QRgb p = pixels.pixel(x, y); bucket(p) == commonest) {
                sums[0] += qRed(p);
                sums[1] += qGreen(p);
                sums[2] += qBlue(p);
                ++n;
            }
    reading.ground = QColor(int(sums[0] / n), int(sums[1] / n), int(sums[2] / n));
    reading.ratio = 1;
    reading.ink = reading.ground;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor p = QColor::fromRgb(pixels.pixel(x, y));
            if (const double ratio = contrastRatio(p, reading.ground); ratio > reading.ratio) {
                reading.ratio = ratio;
                reading.ink = p;
            }
        }
    return reading;
}

// A line for each box below its limit, saying which text, how far it stands out and what it needs.
inline QStringList contrastFailures(const QImage& picture, const std::vector<TextBox>& boxes)
{
    QStringList failures;
    for (const TextBox& box : boxes) {
        const ContrastReading reading = measureContrast(picture, box.pixels);
        if (reading.ratio == 0)
            continue; // too small to read anything from
        if (reading.ratio + 1e-9 < requiredContrast(box))
            failures << QStringLiteral("\"%1\" (%2 px%3) at %4,%5 %6x%7: %8:1, %9 on %10, needs %11:1")
                            .arg(box.name.left(60))
                            .arg(box.pixelSize)
                            .arg(box.disabled ? QStringLiteral(", disabled") : QString())
                            .arg(box.pixels.x())
                            .arg(box.pixels.y())
                            .arg(box.pixels.width())
                            .arg(box.pixels.height())
                            .arg(reading.ratio, 0, 'f', 2)
                            .arg(reading.ink.name(), reading.ground.name())
                            .arg(requiredContrast(box), 0, 'f', 1);
    }
    return failures;
}

// Remembers, while it lives, the texts each widget painted in its latest painting that drew text
// (a widget that keeps a painted picture draws its texts only when the picture changes), and finds
// the stock labels and fields when asked. Made before the windows it reads are first shown.
class TextBoxCollector : public QObject {
public:
    TextBoxCollector()
    {
        qApp->installEventFilter(this);
        setDrawnTextObserver([this](const DrawnText& text) { heard(text); });
    }
    ~TextBoxCollector() override
    {
        setDrawnTextObserver({});
        qApp->removeEventFilter(this);
    }

    // The texts `window` shows, in the pixels of a picture of it taken at `ratio` pixels per point
    // with the window's top left at `origin` of the picture.
    std::vector<TextBox> boxes(QWidget& window, qreal ratio, QPoint origin = {}) const
    {
        std::vector<TextBox> found;
        const auto place = [&](QWidget* widget, const QRectF& local) -> QRect {
            const QRegion seen = widget->visibleRegion();
            const QRectF shown = local.intersected(QRectF(seen.boundingRect()));
            if (shown.isEmpty())
                return {};
            const QPointF at = widget->mapTo(&window, QPointF(0, 0));
            const QRectF inWindow = shown.translated(at);
            return QRectF(inWindow.topLeft() * ratio, inWindow.size() * ratio).toAlignedRect().translated(origin);
        };
        for (const auto& [key, painted] : m_painted) {
            QWidget* widget = painted.widget;
            if (!widget || widget->window() != &window || !widget->isVisible())
                continue;
            for (const DrawnText& text : painted.texts)
                if (const QRect pixels = place(widget, text.box); !pixels.isEmpty())
                    found.push_back({text.text, pixels, text.pixelSize, !widget->isEnabled()});
        }
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QString shown = label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                                      ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                      : label->text();
            const QRect contents = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(),
                                                                                 label->margin(), label->margin()));
            const QRectF glyphs = QFontMetricsF(label->font()).boundingRect(QRectF(contents), flags, shown);
            if (const QRect pixels = place(label, glyphs.intersected(QRectF(contents))); !pixels.isEmpty())
                found.push_back({shown, pixels, qreal(QFontInfo(label->font()).pixelSize()), !label->isEnabled()});
        }
        for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
            const QString shown = field->text().isEmpty() ? field->placeholderText() : field->displayText();
            if (!field->isVisible() || shown.trimmed().isEmpty())
                continue;
            const QRect contents = field->contentsRect().marginsRemoved(field->textMargins());
            const QRectF glyphs = QFontMetricsF(field->font()).boundingRect(QRectF(contents), int(field->alignment()), shown);
            if (const QRect pixels = place(field, glyphs.intersected(QRectF(contents))); !pixels.isEmpty())
                found.push_back({shown, pixels, qreal(QFontInfo(field->font()).pixelSize()), !field->isEnabled()});
        }
        return found;
    }

    struct Shot {
        QImage picture;
        std::vector<TextBox> boxes;
    };
    // A picture of `widget` as it paints itself now (children included), with the texts in it.
    Shot shoot(QWidget& widget)
    {
        const QPixmap picture = widget.grab();
        return {picture.toImage(), boxes(widget, picture.devicePixelRatio())};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_painting = static_cast<QWidget*>(watched);
            ++entry(m_painting).paints;
        }
        return false;
    }

private:
    struct Painted {
        QPointer<QWidget> widget;
        int paints = 0;
        int paintOfTexts = -1;
        std::vector<DrawnText> texts;
    };

    void heard(const DrawnText& text)
    {
        // Painted on the widget itself, or on a picture the widget being painted keeps and shows at its origin.
        QWidget* widget = text.device && text.device->devType() == QInternal::Widget
                              ? static_cast<QWidget*>(const_cast<QPaintDevice*>(text.device))
                              : m_painting.data();
        if (!widget)
            return;
        Painted& painted = entry(widget);
        if (painted.paintOfTexts != painted.paints) {
            painted.texts.clear();
            painted.paintOfTexts = painted.paints;
        }
        painted.texts.push_back(text);
    }

    // A widget's record; one made at the address of a widget that is gone starts afresh.
    Painted& entry(QWidget* widget)
    {
        Painted& painted = m_painted[widget];
        if (painted.widget != widget)
            painted = Painted{widget};
        return painted;
    }

    QPointer<QWidget> m_painting;
    std::map<const QWidget*, Painted> m_painted;
};

} // namespace pal::test
