#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;

namespace vexlo {

namespace platform {
class ViewController;
}

// The full-screen card that confirms a received feedback; its button runs the given action.
class FeedBackSucessView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("反馈已收到");
    static inline const QString kFirstLine = QStringLiteral("我们将尽快跟进并解决您的问题");
    static inline const QString kSecondLine = QStringLiteral("完善相关功能");
    static inline const QString kButtonTitle = QStringLiteral("完成");

    // Laid over the controller's whole view.
    static FeedBackSucessView* feedBackViewWithController(platform::ViewController* controller,
                                                          std::function<void()> confrimAction);
    static void setLabel(QLabel* label, const QString& title, int font);

    QPushButton* sucessButton() const { return m_sucessButton; }

protected:
    bool event(QEvent* event) override;

private:
    explicit FeedBackSucessView(const QRect& frame, QWidget* parent);
    void build();

    QPointer<QPushButton> m_sucessButton;
    bool m_built = false;
};

} // namespace vexlo
