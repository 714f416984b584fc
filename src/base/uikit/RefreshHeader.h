#pragma once

#include <QAbstractScrollArea>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace vexlo {

class SpinnerView;

// The standard pull-to-refresh header of a scroll area: state line, last-updated line, arrow and
// spinner. Pulling the content down from the top (mouse drag, or a touch drag that reaches the
// viewport as mouse events) moves the content down by half the drag and shows the header in the gap;
// past the header's height a release starts refreshing. Subclasses adjust it through prepare(),
// placeSubviews(), arrowView() and setState().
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
    qreal m_pressY = 0;
};

} // namespace vexlo
