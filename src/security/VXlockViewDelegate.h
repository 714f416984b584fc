#pragma once

#include <QString>

namespace vexlo {

// What the pattern grid tells the lock screen.
class VXlockViewDelegate {
public:
    virtual ~VXlockViewDelegate() = default;
    // A whole pattern text, or the empty text, for the indicator.
    virtual void synPasswordToIndicatorView(const QString& pattern, bool isFirst) = 0;
    // The prompt or outcome of the grid (VXLockView's notice texts).
    virtual void setPassWordNotice(const QString& notice) = 0;
    // One point just selected, as its tag in decimal.
    virtual void synEveryButtonWith(const QString& digit, bool sucess) = 0;
};

} // namespace vexlo
