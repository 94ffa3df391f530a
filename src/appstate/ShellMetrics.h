#pragma once
// The main window's content size, which the rail, the editor and its inspector read to tighten their
// layouts on small windows. Compact is strictly below 1280 points wide or 860 points high.

#include <QObject>
#include <QSizeF>

class QWidget;

namespace pal {

struct ShellMetrics {
    static constexpr double compactWidthThreshold = 1280;
    static constexpr double compactHeightThreshold = 860;
    static ShellMetrics defaultMetrics() { return {QSizeF(1600, 1000)}; }

    QSizeF size;
    bool isCompactWidth() const { return size.width() < compactWidthThreshold; }
    bool isCompactHeight() const { return size.height() < compactHeightThreshold; }
    bool operator==(const ShellMetrics&) const = default;
};

// Measures a widget (the main window's content) and publishes its size when it really changes;
// sizes that are not positive in both directions are ignored.
class ShellMetricsReader : public QObject {
    Q_OBJECT
public:
    explicit ShellMetricsReader(QWidget* content);
    const ShellMetrics& metrics() const { return m_metrics; }
    // One measured size, as a resize reports it.
    void report(const QSizeF& size);

signals:
    void metricsChanged(const pal::ShellMetrics& metrics);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShellMetrics m_metrics = ShellMetrics::defaultMetrics();
};

} // namespace pal
