#include "FirstFrame.h"

#include "platform/core/MainQueue.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <mutex>
#include <utility>

namespace vexlo::platform {
namespace {

// Waits for the window's first expose (after its show, when it is not shown yet): the widgets draw
// their frame while the expose is handled, and work posted from there runs after that.
class FirstExposeWatch : public QObject {
public:
    FirstExposeWatch(QWidget* widget, std::function<void()> work)
        : QObject(widget), m_widget(widget), m_work(std::move(work)) {
        if (!watchWindow())
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == m_widget && !m_window) {
            m_widget->removeEventFilter(this);
            watchWindow();
        } else if (event->type() == QEvent::Expose && watched == m_window && m_work && m_window->isExposed()) {
            MainQueue::post(std::exchange(m_work, nullptr), m_widget);
            deleteLater();
        }
        return false;
    }

private:
    bool watchWindow() {
        m_window = m_widget->windowHandle();
        if (m_window)
            m_window->installEventFilter(this);
        return m_window != nullptr;
    }

    QWidget* m_widget;
    QPointer<QWindow> m_window;
    std::function<void()> m_work;
};

} // namespace

void FirstFrame::after(QWidget* window, std::function<void()> work) {
    if (!window || !work)
        return;
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
        MainQueue::post(std::move(work), window);
        return;
    }
    new FirstExposeWatch(window, std::move(work));
}

void FirstFrame::prepareTextBeside() {
    static std::once_flag once;
    std::call_once(once, [] { QThreadPool::globalInstance()->start([] { prepareText(); }); });
}

void FirstFrame::prepareText() {
    // Latin and Chinese: the default face and its fallback both load.
    const QFontMetrics metrics(QGuiApplication::font());
    metrics.horizontalAdvance(QStringLiteral("理财 Aa 1"));
}

} // namespace vexlo::platform
