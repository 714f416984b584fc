#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace vexlo::platform {

// A single-shot or repeating timer on the main thread that follows Clock::current().
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void start(qint64 intervalMs, bool repeats, std::function<void()> callback);
    void stop();
    bool isActive() const { return m_active; }
    qint64 interval() const { return m_interval; }

private:
    friend class ManualClock;
    void fire();

    std::function<void()> m_callback;
    qint64 m_interval = 0;
    bool m_repeats = false;
    bool m_active = false;
    QTimer* m_qtimer = nullptr;
};

} // namespace vexlo::platform
