#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace vexlo {

// Covers a content view whose data failed to load (view tag 10000): a picture, the error text and a
// reload button that calls the screen back. One per view: showing it again updates it in place.
class NetworkErrorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTag = 10000;

    explicit NetworkErrorView(QWidget* parent = nullptr);

    static NetworkErrorView* showNetworkErrorViewInView(QWidget* view, const QString& errorStr,
                                                        std::function<void()> SelectBlock);
    static void hideNetworkErrorViewInView(QWidget* view);

    QString errorStr() const { return m_errorStr; }
    void setErrorStr(const QString& errorStr);
    std::function<void()> SelectBlock() const { return m_selectBlock; }
    void setSelectBlock(std::function<void()> block) { m_selectBlock = std::move(block); }

    QWidget* view() const { return m_view; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QLabel* errorLabel() const { return m_errorLabel; }

    // Takes the overlay off first, so a callback that fails again at once can show a fresh one.
    void reloadRequestButtonPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_view;
    QPointer<QPushButton> m_refreshButton;
    QPointer<QLabel> m_errorLabel;
    QString m_errorStr;
    std::function<void()> m_selectBlock;
};

} // namespace vexlo
