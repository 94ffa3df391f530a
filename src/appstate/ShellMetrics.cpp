#include "appstate/ShellMetrics.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace pal {

ShellMetricsReader::ShellMetricsReader(QWidget* content)
    : QObject(content)
{
    content->installEventFilter(this);
}

void ShellMetricsReader::report(const QSizeF& size)
{
    if (!(size.width() > 0 && size.height() > 0) || size == m_metrics.size)
        return;
    m_metrics = {size};
    emit metricsChanged(m_metrics);
}

bool ShellMetricsReader::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        report(QSizeF(static_cast<QResizeEvent*>(event)->size()));
    return false;
}

} // namespace pal
