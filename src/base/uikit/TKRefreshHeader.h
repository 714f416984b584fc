#pragma once

#include "base/uikit/RefreshHeader.h"

namespace vexlo {

// The app's refresh header: no arrow, no last-updated line, the spinner near the top and the state
// text centred under it.
class TKRefreshHeader : public RefreshHeader {
    Q_OBJECT
public:
    static TKRefreshHeader* headerWithRefreshingBlock(std::function<void()> block);

    QWidget* arrowView() const override { return nullptr; }
    void setState(State state) override;

protected:
    TKRefreshHeader() = default;
    void prepare() override;
    void placeSubviews() override;
};

} // namespace vexlo
