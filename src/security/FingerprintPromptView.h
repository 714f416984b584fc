#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vexlo {

// The fingerprint prompt over the whole window while the reader waits: the reason and "取消",
// which ends the attempt as a user cancel.
class FingerprintPromptView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCancelTitle = QStringLiteral("取消");
    // Opaque: nothing of the window shows through.
    static constexpr QRgb kCoverColor = 0xFFFFFFFF;

    static FingerprintPromptView* showOn(QWidget* window, const QString& reason);
    static void hide();
    static FingerprintPromptView* current();

    QPushButton* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FingerprintPromptView(QWidget* window, const QString& reason);
    void layoutContent();

    QLabel* m_reason = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vexlo
