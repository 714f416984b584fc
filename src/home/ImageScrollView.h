#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace vexlo::platform {
class Timer;
}

namespace vexlo {

class PageControl;
class PagingScrollView;

class ImageScrollViewDelegate {
public:
    virtual ~ImageScrollViewDelegate() = default;
    virtual void selectImageIndex(qint64 index) = 0;
};

// The banner carousel: full-width pages of images that wrap around both ways, page on by
// themselves every 5 seconds while `loopShow` is on, pause while the user drags, and report taps
// with the tapped image's index.
class ImageScrollView : public QWidget {
    Q_OBJECT
public:
    explicit ImageScrollView(QWidget* parent = nullptr);
    ~ImageScrollView() override;

    static constexpr int kPageTagBase = 1000;
    static constexpr qint64 kLoopIntervalMs = 5000;
    static constexpr qint64 kStepAnimationMs = 300;
    // Pages kept made on each side of the pages in view.
    static constexpr qint64 kPagesAroundView = 2;

    void setImageArray(const QStringList& images);
    const QStringList& imageArray() const { return m_imageArray; }
    // The pages made for the current list: those in view, a few around them and the two wrap pages.
    const QList<QLabel*>& imageViewArray() const { return m_imageViewArray; }

    PagingScrollView* bgScrollView();
    PageControl* pageControl();
    QLabel* countLabel();

    void setShowPageControl(bool show);
    bool showPageControl() const { return m_showPageControl; }
    void setShowPageCount(bool show);
    bool showPageCount() const { return m_showPageCount; }
    void setLoopShow(bool loop);
    bool loopShow() const { return m_loopShow; }

    void setImgIndex(qint64 index);
    qint64 imgIndex() const { return m_imgIndex; }
    void setPageIndex();

    // Not owned. A delegate that is a QObject is dropped once it is destroyed.
    void setDelegate(ImageScrollViewDelegate* delegate);
    ImageScrollViewDelegate* delegate() const;
    void setSelectImageIndexBlock(std::function<void(qint64)> block);
    void setScrollImageIndexBlock(std::function<void(qint64)> block);

    void delayTimer();
    void invalidateTimer();
    void timerLoop();
    // True while a repeating timer exists (also while a drag pauses it).
    bool hasTimer() const { return m_timer != nullptr; }
    bool isDraging() const { return m_draging; }

    QLabel* addImageViewWithTag(qint64 position, qint64 imageIndex);
    void setCacheImage(qint64 imageIndex, QLabel* imageView);
    qint64 getImageViewImageIndex(const QWidget* imageView) const;
    void tapImage(QWidget* imageView);

    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDecelerating();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void layoutSubviews();

private:
    qint64 count() const { return m_imageArray.size(); }
    qint64 imageIndexAtPosition(qint64 position) const;
    // Makes the pages that come into view and lets go of those far from it.
    void makeVisiblePages();
    void applyIndicatorVisibility();
    bool hasTapReceiver() const;
    void enableTap(QLabel* imageView);

    QStringList m_imageArray;
    // Read once: every page shows it while its image loads.
    QPixmap m_placeholder;
    QList<QLabel*> m_imageViewArray;
    QMap<qint64, QLabel*> m_pages; // by position
    PagingScrollView* m_bgScrollView = nullptr;
    PageControl* m_pageControl = nullptr;
    QLabel* m_countLabel = nullptr;
    bool m_showPageControl = false;
    bool m_showPageCount = false;
    bool m_loopShow = false;
    qint64 m_imgIndex = 0;
    ImageScrollViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    std::function<void(qint64)> m_selectImageIndexBlock;
    std::function<void(qint64)> m_scrollImageIndexBlock;
    platform::Timer* m_timer = nullptr;
    platform::Timer* m_startTimer = nullptr;
    bool m_draging = false;
};

} // namespace vexlo
