/*
 * Configures RefreshHeader with fixed titles for the three states and hides the last-updated line.
 * It places the spinner centred 5 px from the top, with the state label filling the height below.
 * The factory sets the action and then calls prepare, which must run once after construction.
 */
#include "TKRefreshHeader.h"

#include "base/uikit/SpinnerView.h"

#include <QLabel>

namespace vexlo {
namespace {
constexpr char16_t kIdleTitle[] = u"下拉刷新";
constexpr char16_t kPullingTitle[] = u"松手刷新";
constexpr char16_t kRefreshingTitle[] = u"刷新中...";
constexpr int kSpinnerTop = 5;
} // namespace

TKRefreshHeader* TKRefreshHeader::headerWithRefreshingBlock(std::function<void()> block) {
    auto* header = new TKRefreshHeader;
    header->setRefreshingAction(std::move(block));
    header->prepare();
    return header;
}

void TKRefreshHeader::prepare() {
    RefreshHeader::prepare();
    lastUpdatedTimeLabel()->hide();
    setTitle(QString::fromUtf16(kIdleTitle), State::Idle);
    setTitle(QString::fromUtf16(kPullingTitle), State::Pulling);
    setTitle(QString::fromUtf16(kRefreshingTitle), State::Refreshing);
}

void TKRefreshHeader::placeSubviews() {
    RefreshHeader::placeSubviews();
    QWidget* spinner = loadingView();
    // If the spinner is 20 px tall, its bottom is at 25, so in a 54 px header the label spans y 25
    // to 54 (height 29). The height clamps at 0 when the spinner reaches past the header.
    spinner->move(width() / 2 - spinner->width() / 2, kSpinnerTop);
    const int below = spinner->y() + spinner->height();
    stateLabel()->setGeometry(0, below, width(), std::max(0, height() - below));
}

void TKRefreshHeader::setState(State state) {
    // A repeated state is ignored, so the base setState runs only on a real change.
    if (state == this->state())
        return;
    RefreshHeader::setState(state);
}

} // namespace vexlo
