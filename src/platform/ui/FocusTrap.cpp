#include "FocusTrap.h"

#include "FilterEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

namespace vexlo::platform {
namespace {

// Traps in the order their layers were last shown.
QList<QPointer<FocusTrap>>& shownOrder() {
    static QList<QPointer<FocusTrap>> traps;
    return traps;
}

const char kTrapName[] = "vexlo-focus-trap";

} // namespace

void FocusTrap::install(QWidget* layer) {
    if (!layer || layer->findChild<FocusTrap*>(QLatin1String(kTrapName), Qt::FindDirectChildrenOnly))
        return;
    new FocusTrap(layer);
}

FocusTrap::FocusTrap(QWidget* layer) : QObject(layer), m_layer(layer) {
    setObjectName(QLatin1String(kTrapName));
    qApp->installEventFilter(this);
    if (layer->isVisible())
        shownOrder().append(this);
}

FocusTrap::~FocusTrap() {
    // Layers kept for the whole run (the popup presenter) go after the application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    shownOrder().removeAll(QPointer<FocusTrap>());
    shownOrder().removeAll(this);
}

bool FocusTrap::inside(const QWidget* widget) const {
    return widget && m_layer && (widget == m_layer || m_layer->isAncestorOf(widget));
}

bool FocusTrap::covered() const {
    // Children are stacked in list order: anything after the layer, or after one of its ancestors,
    // that is shown, takes touches and spans the whole layer lies over it (a screen presented above,
    // another popup). Tips let touches through; a small loading box leaves the popup in use.
    const QWidget* widget = m_layer;
    QRect area = widget->rect();
    while (!widget->isWindow() && widget->parentWidget()) {
        const QWidget* parent = widget->parentWidget();
        area = area.translated(widget->pos()) & parent->rect();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
            const QObject* sibling = siblings.at(i);
            if (!sibling->isWidgetType())
                continue;
            const auto* above = static_cast<const QWidget*>(sibling);
            if (!above->isWindow() && above->isVisible() && !above->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                above->geometry().contains(area))
                return true;
        }
        widget = parent;
    }
    return false;
}

bool FocusTrap::holds(const QWidget* window) const {
    if (!m_layer || !m_layer->isVisible() || !window || m_layer->window() != window)
        return false;
    // The layer shown last in that window holds its focus, as long as nothing lies over it.
    const QList<QPointer<FocusTrap>>& order = shownOrder();
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const FocusTrap* trap = *it;
        if (trap && trap->m_layer && trap->m_layer->isVisible() && trap->m_layer->window() == window &&
            !trap->covered())
            return trap == this;
    }
    return false;
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
                     type == QEvent::InputMethod;
    if (type != QEvent::Show && type != QEvent::FocusIn && !key)
        return false;
    if (!m_layer)
        return false;
    // Under something that came over it the layer gets no keys, and focus left in it leaves, so
    // nothing typed for the screen on top lands in a popup nobody sees. Key events never reach a
    // widget being torn down, so `watched` may be read as a widget here.
    if (key || type == QEvent::FocusIn) {
        QWidget* focused = QApplication::focusWidget();
        const QWidget* target = nullptr;
        if (type == QEvent::FocusIn)
            target = focused && watched == focused ? focused : nullptr;
        else if (watched->isWidgetType())
            target = static_cast<const QWidget*>(watched);
        if (target && inside(target) && m_layer->isVisible() && covered()) {
            if (focused && inside(focused))
                focused->clearFocus();
            return true;
        }
    }
    if (eventIsFor(event, QEvent::Show, watched, m_layer.data())) {
        shownOrder().removeAll(this);
        shownOrder().append(this);
        QWidget* focused = QApplication::focusWidget();
        if (focused && holds(focused->window()) && !inside(focused))
            focused->clearFocus();
        return false;
    }
    // Another widget's show is none of ours (and no key event to read).
    if (type == QEvent::Show)
        return false;
    QWidget* focused = QApplication::focusWidget();
    if (type == QEvent::FocusIn) {
        // Only the focus widget's own focus-in; items of the web engine are compared, never cast.
        if (!focused || !eventIsFor(event, QEvent::FocusIn, watched, focused) || !holds(focused->window()))
            return false;
        if (inside(focused)) {
            m_lastInside = focused;
            return false;
        }
        takeFocusBack(focused);
        return true;
    }
    if (type != QEvent::KeyPress)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    if (press->key() != Qt::Key_Tab && press->key() != Qt::Key_Backtab)
        return false;
    if (press->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    QWidget* window = focused ? focused->window() : QApplication::activeWindow();
    if (!holds(window))
        return false;
    cycle(press->key() == Qt::Key_Tab && !(press->modifiers() & Qt::ShiftModifier));
    return true;
}

void FocusTrap::cycle(bool forward) {
    QList<QWidget*> inputs;
    for (QWidget* child : m_layer->findChildren<QWidget*>()) {
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) && !child->focusProxy())
            inputs.append(child);
    }
    QWidget* focused = QApplication::focusWidget();
    if (inputs.isEmpty()) {
        if (focused && !inside(focused))
            focused->clearFocus();
        return;
    }
    const qsizetype at = inputs.indexOf(focused);
    qsizetype next = 0;
    if (at >= 0)
        next = (at + (forward ? 1 : inputs.size() - 1)) % inputs.size();
    else if (!forward)
        next = inputs.size() - 1;
    // Focus already on the only input stays as it is, its text and selection untouched. Not given "by
    // tab": the keyboard notifications take only a tab key they saw for that, and this one is taken here.
    if (inputs.at(next) != focused)
        inputs.at(next)->setFocus(Qt::OtherFocusReason);
}

void FocusTrap::takeFocusBack(QWidget* outside) {
    if (m_lastInside && m_lastInside->isVisible() && m_lastInside->isEnabled() && inside(m_lastInside))
        m_lastInside->setFocus(Qt::OtherFocusReason);
    else
        outside->clearFocus();
}

} // namespace vexlo::platform
