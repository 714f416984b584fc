#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace vexlo::platform {

// The phone's action sheet: a dimmed layer over a window with the choices stacked at its bottom and
// the cancel button last. The tapped button's index comes back once: the other buttons from 0, the
// cancel button after them. The sheet then removes itself.
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    ActionSheet(const QString& cancelTitle, const QStringList& otherTitles, std::function<void(int)> clicked);

    // Lays the sheet over the window (the key window when none is given).
    void showInView(QWidget* window = nullptr);
    int cancelButtonIndex() const { return int(m_titles.size()); }
    // The button with that index (cancel last).
    QPushButton* buttonAt(int index) const;
    // The sheet shown over the window, if any.
    static ActionSheet* shownIn(const QWidget* window);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutButtons();
    void answer(int index);

    QStringList m_titles;
    QList<QPushButton*> m_buttons;
    std::function<void(int)> m_clicked;
    bool m_answered = false;
};

} // namespace vexlo::platform
