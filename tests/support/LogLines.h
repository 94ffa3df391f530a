#pragma once
// The log lines written while one of these lives, from any thread: the message text, and the same
// lines with their category in front ("app.pallastrome.keyboard: …").

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace pal::testing {

class LogLines {
public:
    LogLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList categorizedLines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_categorized;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
        m_categorized.clear();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (LogLines* self = s_current) {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
            self->m_categorized.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        }
    }

    static inline LogLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_categorized;
};

} // namespace pal::testing
