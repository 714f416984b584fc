#pragma once

#include <QAbstractScrollArea>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QWheelEvent;

namespace vexlo {

class SpinnerView;

// The standard pull-to-refresh header of a scroll area: state line, last-updated line, arrow and
// spinner. Pulling the content down from the top moves the content down by half the drag and shows
// the header in the gap; past the header's height a release starts refreshing. The drag may start
// anywhere on the content, on its buttons and cells too (a mouse or a touch); the widget it started
// on gets its press taken back. On the desktop a wheel or touchpad scrolling up at the top pulls the
// same way: past the same distance, refreshing starts once the scrolling stops. Subclasses adjust it
// through prepare(), placeSubviews(), arrowView() and setState().
class RefreshHeader : public QWidget {
    Q_OBJECT
public:
    enum class State { Idle, Pulling, Refreshing };
    static constexpr int kHeight = 54;

    ~RefreshHeader() override;

    // The header attached to the scroll area, if any.
    static RefreshHeader* headerOf(const QAbstractScrollArea* scrollView);
    // Becomes the scroll area's header, replacing (and freeing) an earlier one.
    void attachTo(QAbstractScrollArea* scrollView);
    QAbstractScrollArea* scrollView() const;

    void setRefreshingAction(std::function<void()> action) { m_action = std::move(action); }
    // Scrolls to the top, shows the header refreshing and runs the action.
    void beginRefreshing();
    // Back to idle; the content slides back up.
    void endRefreshing();
    bool isRefreshing() const { return m_state == State::Refreshing; }

    State state() const { return m_state; }
    virtual void setState(State state);

    void setTitle(const QString& title, State state);
    QString title(State state) const { return m_titles.value(state); }

    QLabel* stateLabel() const { return m_stateLabel; }
    QLabel* lastUpdatedTimeLabel() const { return m_lastUpdatedTimeLabel; }
    SpinnerView* loadingView() const { return m_loadingView; }
    virtual QWidget* arrowView() const;
    // How far the content is moved down now (0 when the header is away).
    int pullOffset() const { return m_offset; }

signals:
    // The content moved down (or back up) by the header: the list's visible offset changed.
    void pullOffsetChanged(int offset);

protected:
    explicit RefreshHeader(QWidget* parent = nullptr);
    // Set-up, once, right after construction (see the factories).
    virtual void prepare();
    // Places the subviews; runs on every layout of the header.
    virtual void placeSubviews();

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleViewportEvent(QEvent* event);
    // Pointer and touch events of the widgets on the content, before they get them.
    bool handleContentEvent(QWidget* target, QEvent* event);
    bool press(QWidget* target, const QPointF& global);
    bool move(const QPointF& global);
    bool release();
    bool wheel(QWheelEvent* event);
    void wheelStopped();
    // The widget the drag started on forgets its press: no tap, no pressed look.
    void takeBackPress();
    void setPullOffset(int offset);
    void placeInScrollView();
    bool contentAtTop() const;
    void applyState();

    // Kept as a plain widget: events still reach the filter while the area is being destroyed.
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_viewport;
    std::function<void()> m_action;
    QMap<State, QString> m_titles;
    State m_state = State::Idle;
    QLabel* m_stateLabel;
    QLabel* m_lastUpdatedTimeLabel;
    QLabel* m_arrow;
    SpinnerView* m_loadingView;
    QString m_lastUpdated;

    int m_offset = 0;
    int m_baseY = 0;
    bool m_armed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointer<QWidget> m_pressTarget;
    bool m_takingBack = false;
    // Scrolled up past the top, in pixels, by the wheel gesture going on.
    qreal m_wheelPull = 0;
    QTimer* m_wheelStop = nullptr;
};

} // namespace vexlo
