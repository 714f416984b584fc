/*
 * Shows a row of image pages that the user drags one at a time and that step on by themselves,
 * wrapping from the last image back to the first. Positions run from -1 to n for n images: the
 * pages at -1 and n are copies of the last and the first image, and landing on one makes
 * setImgIndex jump to the real page. Pages are made lazily by makeVisiblePages around the scroll
 * offset, tagged with their position, and mapped back to image indices for taps and indicators.
 * Two timers share the autoplay: m_startTimer waits one interval and then delayTimer makes
 * m_timer, which drags pause and resume.
 */
#include "ImageScrollView.h"

#include "HomeLook.h"
#include "PageControl.h"
#include "PagingScrollView.h"
#include "platform/core/Timer.h"
#include "platform/ui/ImageDownloadCache.h"
#include "platform/ui/ViewTags.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace vexlo {
namespace {
// Marks the pages that should report taps; the scroll view's tapped callback ignores any view
// without it.
constexpr char kTapProperty[] = "vexloTapImage";
constexpr char kPlaceholderImage[] = "default_img";
} // namespace

ImageScrollView::ImageScrollView(QWidget* parent) : QWidget(parent) {
    // Holds the one pending delayed start of autoplay, so invalidateTimer can cancel it before it
    // fires.
    m_startTimer = new platform::Timer(this);
}

ImageScrollView::~ImageScrollView() {
    // Stops the pending start and the repeating timer as the carousel goes away.
    invalidateTimer();
}

PagingScrollView* ImageScrollView::bgScrollView() {
    if (!m_bgScrollView) {
        m_bgScrollView = new PagingScrollView(this);
        m_bgScrollView->setGeometry(rect());
        m_bgScrollView->setPagingEnabled(true);
        // Pages are made before the index is updated, so pages exist wherever a drag or animation
        // has moved the offset.
        m_bgScrollView->didScroll = [this] {
            makeVisiblePages();
            scrollViewDidScroll();
        };
        m_bgScrollView->willBeginDragging = [this] { scrollViewWillBeginDragging(); };
        m_bgScrollView->didEndDecelerating = [this] { scrollViewDidEndDecelerating(); };
        m_bgScrollView->tapped = [this](QWidget* view) {
            if (view && view->property(kTapProperty).toBool())
                tapImage(view);
        };
        m_bgScrollView->show();
        // Keeps the page control and the count label above the pages.
        m_bgScrollView->lower();
    }
    return m_bgScrollView;
}

PageControl* ImageScrollView::pageControl() {
    if (!m_pageControl) {
        m_pageControl = new PageControl(this);
        m_pageControl->setGeometry(50, height() - 40, width() - 100, 20);
        m_pageControl->show();
    }
    return m_pageControl;
}

QLabel* ImageScrollView::countLabel() {
    if (!m_countLabel) {
        m_countLabel = new QLabel(this);
        m_countLabel->setGeometry(5, 10, 100, 20);
        m_countLabel->setTextFormat(Qt::PlainText);
        QPalette palette = m_countLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_countLabel->setPalette(palette);
        // Lets taps on the label's area reach the page below it.
        m_countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_countLabel->show();
    }
    return m_countLabel;
}

void ImageScrollView::setImageArray(const QStringList& images) {
    // An empty list leaves the carousel as it was: storing it would leave a running timer paging
    // past the last page into nothing.
    if (images.isEmpty())
        return;
    m_imageArray = images;
    PagingScrollView* scroll = bgScrollView();
    // Every page is deleted, because a new list can give any position a different image.
    qDeleteAll(m_pages);
    m_pages.clear();
    m_imageViewArray.clear();

    const qint64 n = count();
    const qreal w = width();
    const qreal h = height();
    if (n == 1) {
        pageControl()->hide();
        countLabel()->hide();
        // A single image gets no wrap pages and no insets, so the offset cannot leave page 0.
        scroll->setContentInset({});
    } else {
        // One width of inset on each side makes room for the wrap pages, so offsets run from -w to
        // n*w.
        scroll->setContentInset({0, w, 0, w});
    }
    scroll->setContentSize(QSizeF(n * w, h));
    // Keeps the current index, wrapped onto the new list, and moves the offset to it.
    setImgIndex(m_imgIndex);
    // setImgIndex makes the pages in view; a carousel not yet laid out gets them here.
    makeVisiblePages();
    // Starts or stops autoplay for the new image count.
    setLoopShow(m_loopShow);
    applyIndicatorVisibility();
}

// For n = 4: position -1 gives image 3, position 4 gives image 0, and position 2 stays 2.
qint64 ImageScrollView::imageIndexAtPosition(qint64 position) const {
    const qint64 n = count();
    if (position == -1)
        return n - 1;
    if (position == n)
        return 0;
    return position;
}

void ImageScrollView::makeVisiblePages() {
    const qint64 n = count();
    if (n == 0)
        return;
    // Pages exist only around the view: a server may send thousands of banners, and each page holds
    // a decoded image. The two wrap pages stay, being where an automatic step or a drag lands.
    QList<qint64> wanted;
    if (n == 1) {
        wanted << 0;
    } else {
        // Uses the scroll view's width once it is laid out, and the carousel's own width before
        // that.
        const qreal w = bgScrollView()->width() > 0 ? bgScrollView()->width() : width();
        const qreal x = bgScrollView()->contentOffset().x();
        qint64 first = -1;
        qint64 last = n;
        if (w > 0) {
            // For n = 10, w = 320 and x = 640: first = 2 - 2 = 0 and last = 3 + 2 = 5, so
            // positions -1, 0 to 5 and 10 are wanted. With no width yet, every position is made.
            first = std::max<qint64>(-1, qint64(std::floor(x / w)) - kPagesAroundView);
            last = std::min<qint64>(n, qint64(std::ceil((x + w) / w)) + kPagesAroundView);
        }
        if (first > -1)
            wanted << -1;
        for (qint64 p = first; p <= last; ++p)
            wanted << p;
        if (last < n)
            wanted << n;
    }
    bool changed = false;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Pages that have left the window are freed along with their images.
        delete it.value();
        it = m_pages.erase(it);
        changed = true;
    }
    for (qint64 p : std::as_const(wanted)) {
        if (m_pages.contains(p))
            continue;
        // A new page shows the image its position stands for, so a wrap page shows its copy.
        m_pages.insert(p, addImageViewWithTag(p, imageIndexAtPosition(p)));
        changed = true;
    }
    if (changed)
        m_imageViewArray = m_pages.values();
}

QLabel* ImageScrollView::addImageViewWithTag(qint64 position, qint64 imageIndex) {
    auto* view = new QLabel;
    view->setScaledContents(true);
    // The tag encodes the position and is decoded by getImageViewImageIndex. For example, position
    // -1 gets tag 999.
    platform::setViewTag(view, int(kPageTagBase + position));
    bgScrollView()->addContentView(view, QRectF(position * width(), 0, width(), height()));
    setCacheImage(imageIndex, view);
    // Pages get taps only once a delegate or block exists; setDelegate and
    // setSelectImageIndexBlock mark the pages that were made earlier.
    if (hasTapReceiver())
        enableTap(view);
    return view;
}

void ImageScrollView::setCacheImage(qint64 imageIndex, QLabel* imageView) {
    // A null view or an index outside the list leaves the page unchanged.
    if (!imageView || imageIndex < 0 || imageIndex >= count())
        return;
    // The placeholder is loaded on first use and reused for every later page.
    if (m_placeholder.isNull())
        m_placeholder = HomeLook::imageNamed(QLatin1String(kPlaceholderImage));
    platform::ImageDownloadCache::shared().setImage(imageView, m_imageArray.at(imageIndex), m_placeholder);
}

void ImageScrollView::enableTap(QLabel* imageView) {
    imageView->setProperty(kTapProperty, true);
    imageView->setCursor(Qt::PointingHandCursor);
}

bool ImageScrollView::hasTapReceiver() const {
    return delegate() != nullptr || bool(m_selectImageIndexBlock);
}

qint64 ImageScrollView::getImageViewImageIndex(const QWidget* imageView) const {
    // A tag of kPageTagBase + n gives position n and so image 0.
    return imageIndexAtPosition(platform::viewTag(imageView) - kPageTagBase);
}

void ImageScrollView::tapImage(QWidget* imageView) {
    const qint64 index = getImageViewImageIndex(imageView);
    // Both receivers hear the tap. A QObject delegate that has been destroyed reads as null
    // through delegate().
    if (ImageScrollViewDelegate* receiver = delegate())
        receiver->selectImageIndex(index);
    if (m_selectImageIndexBlock)
        m_selectImageIndexBlock(index);
}

void ImageScrollView::setImgIndex(qint64 index) {
    const qint64 n = count();
    if (n == 0)
        return;
    // Maps wrap positions straight to their real pages. Other values are taken modulo n: with n =
    // 3, 5 gives 2 and -4 gives ((−1) + 3) % 3 = 2.
    if (index == n)
        m_imgIndex = 0;
    else if (index == -1)
        m_imgIndex = n - 1;
    else
        // A rebuild with a shorter list wraps the old index onto the new list.
        m_imgIndex = ((index % n) + n) % n;
    PagingScrollView* scroll = bgScrollView();
    // The jump is not animated, so the real page takes the place of a wrap page without a visible
    // move.
    scroll->setContentOffset(QPointF(qreal(m_imgIndex) * scroll->width(), 0));
    setPageIndex();
}

void ImageScrollView::setPageIndex() {
    const qint64 n = count();
    pageControl()->setNumberOfPages(n);
    pageControl()->setCurrentPage(m_imgIndex);
    // For example, index 0 of 5 images shows "1/5".
    countLabel()->setText(QStringLiteral("%1/%2").arg(m_imgIndex + 1).arg(n));
}

void ImageScrollView::applyIndicatorVisibility() {
    // Below two images no indicator is shown, whatever the flags say.
    const bool several = count() >= 2;
    pageControl()->setVisible(several && m_showPageControl);
    countLabel()->setVisible(several && m_showPageCount);
}

void ImageScrollView::setShowPageControl(bool show) {
    m_showPageControl = show;
    applyIndicatorVisibility();
}

void ImageScrollView::setShowPageCount(bool show) {
    m_showPageCount = show;
    applyIndicatorVisibility();
}

void ImageScrollView::setLoopShow(bool loop) {
    m_loopShow = loop;
    if (loop && count() >= 2) {
        // One pending start is enough: a later one would find the timer made and do nothing.
        if (!m_timer && !m_startTimer->isActive())
            m_startTimer->start(kLoopIntervalMs, false, [this] { delayTimer(); });
    } else {
        // Runs when loop is off or there are fewer than two images.
        invalidateTimer();
    }
}

void ImageScrollView::delayTimer() {
    // A second call leaves the running timer alone.
    if (m_timer)
        return;
    m_timer = new platform::Timer(this);
    // A start that falls in a drag stays paused until the drag settles.
    if (m_draging)
        return;
    // The repeating timer takes the later steps; the direct call makes the first step right away,
    // one interval after autoplay was asked for.
    m_timer->start(kLoopIntervalMs, true, [this] { timerLoop(); });
    timerLoop();
}

void ImageScrollView::invalidateTimer() {
    // The pending start goes with the timer, so a list that dropped below two images never pages.
    m_startTimer->stop();
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    // Clearing the pointer is what hasTimer, delayTimer and the drag handlers test.
    m_timer = nullptr;
}

void ImageScrollView::timerLoop() {
    PagingScrollView* scroll = bgScrollView();
    const qreal w = width();
    // Does not step before layout or with a single image.
    if (w <= 0 || count() < 2)
        return;
    const QPointF offset = scroll->contentOffset();
    // Each step moves one width to the right, so a step from the last page lands on wrap page n.
    scroll->animateContentOffset(QPointF(offset.x() + w, offset.y()), kStepAnimationMs, [this, w] {
        const qint64 x = qint64(std::trunc(bgScrollView()->contentOffset().x()));
        // With n = 3 and w = 320, landing at x = 960 gives 3, and setImgIndex(0) jumps to offset
        // 0, replacing the wrap page with page 0.
        setImgIndex(qint64(std::trunc(qreal(x) / w)));
        if (m_scrollImageIndexBlock)
            m_scrollImageIndexBlock(pageControl()->currentPage());
    });
}

void ImageScrollView::scrollViewWillBeginDragging() {
    if (m_timer)
        m_timer->stop();
    m_draging = true;
}

void ImageScrollView::scrollViewDidEndDecelerating() {
    m_draging = false;
    // The restart waits a full interval before the next step.
    if (m_timer)
        m_timer->start(kLoopIntervalMs, true, [this] { timerLoop(); });
}

void ImageScrollView::scrollViewDidScroll() {
    // Only drags set the index here; setImgIndex and timerLoop set it themselves after their
    // moves.
    if (!m_draging)
        return;
    const qint64 n = count();
    const qreal w = bgScrollView()->width();
    if (n == 0 || w <= 0)
        return;
    const qreal x = bgScrollView()->contentOffset().x();
    // Exact wrap offsets jump to the real page.
    if (n >= 2 && x == n * w) {
        setImgIndex(0);
    } else if (n >= 2 && x == -w) {
        setImgIndex(n - 1);
    } else {
        // The page whose middle is nearest; the wrap pages stand for the last and the first image,
        // so no offset gives an index outside the list.
        qint64 page = qint64(std::floor((std::trunc(x) + w / 2) / w));
        if (page < 0)
            page = n - 1;
        else if (page >= n)
            page = std::min(page - n, n - 1);
        // Only the index and the indicators change; the offset is left to the drag.
        m_imgIndex = page;
        setPageIndex();
    }
    if (m_scrollImageIndexBlock)
        m_scrollImageIndexBlock(pageControl()->currentPage());
}

void ImageScrollView::setDelegate(ImageScrollViewDelegate* receiver) {
    m_delegate = receiver;
    // The QObject side is tracked by a QPointer, so its destruction can be seen later.
    m_delegateObject = dynamic_cast<QObject*>(receiver);
    m_delegateIsObject = m_delegateObject != nullptr;
    if (receiver) {
        for (QLabel* view : std::as_const(m_imageViewArray))
            enableTap(view);
    }
}

ImageScrollViewDelegate* ImageScrollView::delegate() const {
    // A QObject delegate that has been destroyed reads as null instead of as a stale pointer.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void ImageScrollView::setSelectImageIndexBlock(std::function<void(qint64)> block) {
    m_selectImageIndexBlock = std::move(block);
    // What the phone's next layout pass does: pages made before a receiver existed take taps too.
    if (m_selectImageIndexBlock) {
        for (QLabel* view : std::as_const(m_imageViewArray))
            enableTap(view);
    }
}

void ImageScrollView::setScrollImageIndexBlock(std::function<void(qint64)> block) {
    m_scrollImageIndexBlock = std::move(block);
}

void ImageScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void ImageScrollView::layoutSubviews() {
    bgScrollView()->setGeometry(rect());
    pageControl()->setGeometry(50, height() - 20, width() - 100, 20);
    // A resize rebuilds the pages at the new size and puts the offset back at the current index.
    if (!m_imageArray.isEmpty())
        setImageArray(m_imageArray);
}

} // namespace vexlo
