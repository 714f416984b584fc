/*
 * Runs a news ticker row: two stacked title labels in a clipping strip slide up by one row height,
 * then snap back with the titles moved on by one, so the lower title seems to have risen into
 * place. setNotiInfoArray stores the news and starts or stops a repeating loop timer. Each tick
 * runs one slide, driven frame by frame by a second timer, and m_isLoop keeps ticks and taps out
 * while a slide runs. A transparent button over the whole row turns a tap into the index of the
 * title on show.
 */
#include "NotificationCell.h"

#include "HomeLook.h"
#include "RoundedButton.h"
#include "base/models/NewsModel.h"
#include "base/uikit/KZExtension.h"
#include "platform/core/Clock.h"
#include "platform/core/Timer.h"

#include <QLabel>
#include <QPushButton>

namespace vexlo {
namespace {
constexpr qint64 kTickerFrameMs = 16;
constexpr char kIcon[] = "mm_icon_notification";
} // namespace

NotificationCell::NotificationCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    notiIconImage = makeLabel("notiIconImage", 12, 0xFF323232);
    notiIconImage->setPixmap(HomeLook::imageNamed(QLatin1String(kIcon)));
    notiIconImage->setScaledContents(true);
    m_clip = new QWidget(this);
    notiBgView = new QWidget(m_clip);
    notiBgView->setObjectName(QStringLiteral("notiBgView"));
    notiLabel1 = makeLabel("notiLabel1", 13, 0xFF323232);
    notiLabel2 = makeLabel("notiLabel2", 13, 0xFF323232);
    notiLabel1->setParent(notiBgView);
    notiLabel2->setParent(notiBgView);
    // Made after the labels and raised in layoutCell, so it lies over them and takes every tap in
    // the row.
    m_button = new RoundedButton(QString(), Qt::transparent, Qt::transparent, this);
    m_button->setObjectName(QStringLiteral("notiButton"));
    connect(m_button, &QPushButton::clicked, this, [this] { buttonPressed(); });
    // The frame timer is made once here; the loop timer exists only while two or more titles
    // cycle.
    m_slideTimer = new platform::Timer(this);
    layoutCell();
    KZExtension::addLineToBottomWithColor(this, KZExtension::colorWithInt(0xFFF1F2F3), 1);
}

NotificationCell::~NotificationCell() {
    invalidateTimer();
}

void NotificationCell::layoutCell() {
    const int w = width();
    const int h = kRowHeight;
    notiIconImage->setGeometry(15, 10, 20, 20);
    // The strip starts right of the icon and leaves 15 px at the right edge; as the parent, it
    // clips the second label until that label slides in.
    m_clip->setGeometry(45, 0, std::max(0, w - 60), h);
    // Two rows, one above the other: sliding by half the height brings the second into view.
    notiBgView->setGeometry(0, notiBgView->y(), m_clip->width(), 2 * h);
    notiLabel1->setGeometry(0, 0, m_clip->width(), h);
    notiLabel2->setGeometry(0, h, m_clip->width(), h);
    m_button->setGeometry(0, 0, w, h);
    m_button->raise();
}

void NotificationCell::setNotiInfoArray(const QList<std::shared_ptr<NewsModel>>& news) {
    // An empty list is ignored: the previous titles and the timer state stay as they were.
    if (news.isEmpty())
        return;
    m_notiInfoArray = news;
    setDataToView();
    // One title has nothing to slide to, so the loop stops; two or more start it, unless it is
    // already running.
    if (news.size() < 2)
        invalidateTimer();
    else
        delayTimer();
}

void NotificationCell::setDataToView() {
    const qint64 n = m_notiInfoArray.size();
    if (n == 0)
        return;
    // Indexes wrap: with 3 titles and m_currentIndex 5, the labels show titles 2 and 0. A null
    // item shows an empty title.
    auto title = [this, n](qint64 i) {
        const auto& item = m_notiInfoArray.at(qsizetype(i % n));
        return item ? item->newsTitle : QString();
    };
    notiLabel1->setText(title(m_currentIndex));
    notiLabel2->setText(title(m_currentIndex + 1));
}

void NotificationCell::delayTimer() {
    // A running loop is left as it is, so new data does not restart its rhythm.
    if (m_loopTimer)
        return;
    m_loopTimer = new platform::Timer(this);
    m_loopTimer->start(kLoopIntervalMs, true, [this] { loopAndLoop(); });
    // The first slide starts at once instead of after the first interval.
    loopAndLoop();
}

void NotificationCell::invalidateTimer() {
    if (!m_loopTimer)
        return;
    m_loopTimer->stop();
    m_loopTimer->deleteLater();
    m_loopTimer = nullptr;
}

void NotificationCell::loopAndLoop() {
    // A tick that comes while a slide still runs is dropped.
    if (m_isLoop)
        return;
    m_isLoop = true;
    m_slideStart = platform::Clock::current().nowMs();
    m_slideTimer->start(kTickerFrameMs, false, [this] { stepSlide(); });
}

void NotificationCell::stepSlide() {
    const qint64 elapsed = platform::Clock::current().nowMs() - m_slideStart;
    const int distance = notiBgView->height() / 2;
    if (elapsed >= kSlideMs) {
        finishSlide();
        return;
    }
    // The last frame falls exactly on the end of the slide.
    m_slideTimer->start(std::min(kTickerFrameMs, kSlideMs - elapsed), false, [this] { stepSlide(); });
    // The offset grows linearly with time: with a 40 px row, 250 ms in moves the strip up 20 px.
    notiBgView->move(0, -int(distance * elapsed / kSlideMs));
}

void NotificationCell::finishSlide() {
    m_slideTimer->stop();
    // Snapping back and refilling in one step leave the title that slid up in the top label, so
    // the jump is not seen.
    ++m_currentIndex;
    notiBgView->move(0, 0);
    setDataToView();
    m_isLoop = false;
}

void NotificationCell::buttonPressed() {
    // Taps are ignored while the title on show is changing.
    if (m_isLoop)
        return;
    // Before any news arrives there is nothing on show to report.
    const qint64 n = m_notiInfoArray.size();
    if (n == 0)
        return;
    if (NotiButtonPressedBlock)
        NotiButtonPressedBlock(m_currentIndex % n);
}

} // namespace vexlo
