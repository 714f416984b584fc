#pragma once

#include "FeedBackSucessView.h"
#include "MessagePhotoView.h"
#include "MessagePhotoViewDelegate.h"
#include "platform/ui/PhotoLibrary.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

namespace vexlo {

class FeedbackAddApi;
class FeedbackUploadpicApi;

// The feedback screen: up to 300 characters and up to three photos. "提交" uploads every photo side
// by side, then sends one record with the text and the photos' addresses in the photos' order.
class FeedbackViewController : public platform::ViewController, public MessagePhotoViewDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 300;
    static constexpr int kMaxPhotoSide = 320;
    static inline const QString kTitle = QStringLiteral("意见反馈");
    static inline const QString kPlaceholder = QStringLiteral(
        "请详细描述您的使用问题或建议,我们将及时跟进解决.(建议您在描述后,添加相关问题截图) 最多输入300字哦");
    static inline const QString kSubmitTitle = QStringLiteral("提交");
    static inline const QString kEmptyTextTip = QStringLiteral("请输入您要反馈的问题或者建议哦");
    static inline const QString kUnreadablePhotoTip = QStringLiteral("图片无法读取");

    explicit FeedbackViewController(QObject* parent = nullptr);
    ~FeedbackViewController() override;

    MessagePhotoView* photoView() const { return m_photoView; }
    QPlainTextEdit* contentTextView() const { return m_contentTextView; }
    QPushButton* submitButton() const { return m_submitButton; }
    QLabel* limitLabel() const { return m_limitLabel; }
    QWidget* containerView() const { return m_container; }
    // The prepared photos, in the strip's order.
    const QList<QImage>& imageArray() const { return m_imageArray; }
    // The record of the last submit.
    const QJsonObject& feedbackPostDict() const { return m_feedbackPostDict; }
    bool isSubmitting() const { return m_submitting; }
    bool isPreparingPhotos() const { return m_preparing > 0; }
    FeedBackSucessView* successView() const { return m_successView; }

    void addPicker(platform::ViewController* picker) override;
    void finishSelectedImage() override;
    // The size a chosen photo of `size` (upright) is uploaded at: a tall photo wider than 320 pixels
    // becomes 320 wide, any other photo higher than 320 pixels becomes 320 high, proportions kept;
    // other photos keep their size. Empty when a side would round to nothing.
    static QSize preparedSize(QSize size);
    void submitClick();
    void popAction();
    void hideKeyBroad() override;

signals:
    // The photos chosen last are prepared (imageArray() holds them).
    void photosPrepared();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirueSubview();
    void layoutSubviews();
    void textViewDidChange();
    void uploadImageToServerWithImage(int index, const QImage& image);
    void finishUpLoadImage(int index, const QString& address);
    void uploadFailed(const QString& message);
    void sendRecord();
    void endSubmit();
    void updateSubmitEnabled();

    QPointer<MessagePhotoView> m_photoView;
    QPointer<QPlainTextEdit> m_contentTextView;
    QPointer<QPushButton> m_submitButton;
    QPointer<QLabel> m_limitLabel;
    QPointer<QWidget> m_container;
    QPointer<FeedBackSucessView> m_successView;
    QList<QImage> m_imageArray;
    QJsonObject m_feedbackPostDict;

    // One submit: its own counter and the addresses by photo position.
    bool m_submitting = false;
    quint64 m_submitId = 0;
    int m_uploaded = 0;
    QList<QString> m_addresses;
    std::vector<std::shared_ptr<FeedbackUploadpicApi>> m_uploads;
    std::shared_ptr<FeedbackAddApi> m_addApi;

    int m_preparing = 0;
    quint64 m_prepareId = 0;
    QList<platform::PhotoLibrary::Ticket> m_prepareTickets;
    bool m_editingText = false;
};

} // namespace vexlo
