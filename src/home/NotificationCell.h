/*
 * Declares the news ticker cell: its timing constants, the labels and timer controls that its
 * owner and tests drive, and the index and slide state that the ticker's methods share.
 */
#pragma once

#include "HomeTableCell.h"

#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vexlo::platform {
class Timer;
}

namespace vexlo {

class NewsModel;

// The news ticker row: one news title that slides up every 5 seconds to make room for the next.
// A tap reports the index of the title on show.
class NotificationCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;
    // Time between the starts of two slides; each slide takes kSlideMs of it.
    static constexpr qint64 kLoopIntervalMs = 5000;
    static constexpr qint64 kSlideMs = 500;
    explicit NotificationCell(QWidget* parent = nullptr);
    ~NotificationCell() override;

    void setNotiInfoArray(const QList<std::shared_ptr<NewsModel>>& news);
    const QList<std::shared_ptr<NewsModel>>& notiInfoArray() const { return m_notiInfoArray; }
    void setDataToView();

    void loopAndLoop();
    void delayTimer();
    void invalidateTimer();
    bool hasTimer() const { return m_loopTimer != nullptr; }

    // Counts finished slides without wrapping; the title on show is this index modulo the news
    // count.
    qint64 currentIndex() const { return m_currentIndex; }
    bool isLoop() const { return m_isLoop; }

    // Called on a tap with the shown title's index, already reduced modulo the news count; may be
    // left empty.
    std::function<void(qint64 index)> NotiButtonPressedBlock;

    QLabel* notiIconImage = nullptr;
    QLabel* notiLabel1 = nullptr;
    QLabel* notiLabel2 = nullptr;
    QWidget* notiBgView = nullptr;

protected:
    void layoutCell() override;

private:
    void buttonPressed();
    void stepSlide();
    void finishSlide();

    qint64 m_currentIndex = 0;
    // True from a slide's start until it snaps back; loop ticks and taps are ignored meanwhile.
    bool m_isLoop = false;
    QList<std::shared_ptr<NewsModel>> m_notiInfoArray;
    platform::Timer* m_loopTimer = nullptr;
    platform::Timer* m_slideTimer = nullptr;
    // Clock time, in ms, at which the running slide began.
    qint64 m_slideStart = 0;
    QWidget* m_clip = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace vexlo
