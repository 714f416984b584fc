#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace vexlo {

namespace platform {
class StateButton;
}

class VXlockViewDelegate;

// The 3x3 grid a gesture pattern is drawn on, by mouse or touch. A finished drawing becomes the
// tags of its points in order ("0124"); in setting mode it is drawn twice and stored, in verify mode
// compared with the stored record. Every outcome reaches the delegate as one of the notice texts.
// The mode is the lock screen's, never guessed from whether a record exists.
class VXLockView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPointSize = 60;
    static constexpr int kMinimumPoints = 4;
    static constexpr qint64 kErrorDisplayMs = 500;
    static inline const QString kTooShortNotice = QStringLiteral("至少链接4个点，请重新绘制");
    static inline const QString kDrawAgainNotice = QStringLiteral("请再次绘制手势密码");
    static inline const QString kSetSuccessNotice = QStringLiteral("密码设置成功");
    static inline const QString kMismatchNotice = QStringLiteral("与首次绘制不一致，请再次绘制");
    static inline const QString kUnlockSuccessNotice = QStringLiteral("解锁成功");
    static inline const QString kUnlockFailedNotice = QStringLiteral("解锁失败");
    // The keyring did not take a new pattern: the setting starts again from the first drawing.
    static inline const QString kSaveFailedNotice = QStringLiteral("手势密码保存失败,请重试");

    explicit VXLockView(QWidget* parent = nullptr);

    void setDelegate(VXlockViewDelegate* delegate);
    // true: verify against the stored record; false (the default): set a new pattern.
    void setVerifying(bool verifying) { m_verifying = verifying; }
    bool isVerifying() const { return m_verifying; }

    // The points, made on first use, tags 0 to 8.
    const QList<platform::StateButton*>& buttons();
    // A point's frame in the grid's coordinates (fractional where the gaps are).
    QRectF pointFrame(int tag) const;
    QList<int> selectedTags() const;
    QColor lineColor() const { return m_lineColor; }
    bool isFirst() const { return m_isFirst; }
    // Whether a drawing would be taken now (not during the error display or while a new pattern is
    // being saved).
    bool acceptsTouches() const { return m_acceptsTouches && !m_saving && !m_held; }
    // The screen holds the grid while it cannot decide a drawing (records still loading, session over).
    void setHeld(bool held) { m_held = held; }
    bool isHeld() const { return m_held; }

    void comparePassword(const QString& password);
    void clear();

    static QColor defaultLineColor() { return QColor(0, 162, 255); }
    static QColor errorLineColor() { return QColor(255, 59, 48); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutPoints();
    void touchesBegan(const QPointF& position);
    void touchesMoved(const QPointF& position);
    void touchesEnded();
    void touchesCancelled();
    void hitTest(const QPointF& position);
    void showError();
    QString patternText() const;
    void notice(const QString& text);
    void syncIndicator(const QString& pattern);

    QList<platform::StateButton*> m_buttons;
    QList<QRectF> m_frames;
    QList<platform::StateButton*> m_selectedButtons;
    QColor m_lineColor = defaultLineColor();
    bool m_isFirst = true;
    bool m_verifying = false;
    bool m_acceptsTouches = true;
    bool m_saving = false;
    bool m_held = false;
    bool m_tracking = false;
    VXlockViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    std::optional<QString> m_passwordOne;
    std::optional<QString> m_passwordTwo;
};

} // namespace vexlo
