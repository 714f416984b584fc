#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace vexlo::platform {

// An item of a navigation bar: either a custom view (usually a button made by the bar-button
// factories) or a plain title that calls back when tapped, drawn in the bar's tint unless it has its own.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // Takes ownership of the view.
    explicit BarButtonItem(QWidget* customView, QObject* parent = nullptr);
    BarButtonItem(const QString& title, Action action, QObject* parent = nullptr);
    ~BarButtonItem() override;

    QWidget* customView() const { return m_customView; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    // Invalid: the bar's tint.
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Runs the action of a title item (a custom view handles its own taps).
    void trigger();

    // The widget the bar shows: the custom view, or a title button made on first use.
    QWidget* widget(const QColor& barTint);

signals:
    void changed();

private:
    QPointer<QWidget> m_customView;
    QPointer<QWidget> m_titleButton;
    QString m_title;
    QColor m_tint;
    Action m_action;
    bool m_enabled = true;
};

} // namespace vexlo::platform
