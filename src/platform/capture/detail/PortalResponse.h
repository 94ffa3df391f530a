#pragma once
// The answer to one portal request: the portal's Request object sends it as a signal once the user
// (or the desktop on their behalf) has decided. A withdrawal wakes the waiter without an answer.

#include <QObject>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace pal::detail {

class PortalResponse : public QObject {
    Q_OBJECT
public:
    struct Answer {
        std::uint32_t code = 2;
        QVariantMap results;
    };

    const std::optional<Answer>& answer() const { return m_answer; }
    bool isWithdrawn() const { return m_withdrawn; }
    bool isSettled() const { return m_answer || m_withdrawn; }

public slots:
    void handleResponse(uint code, const QVariantMap& results)
    {
        if (isSettled())
            return;
        m_answer = Answer{code, results};
        emit settled();
    }

    void withdraw()
    {
        if (isSettled())
            return;
        m_withdrawn = true;
        emit settled();
    }

signals:
    void settled();

private:
    std::optional<Answer> m_answer;
    bool m_withdrawn = false;
};

} // namespace pal::detail
