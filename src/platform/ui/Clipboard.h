#pragma once

#include <QString>

namespace vexlo::platform {

// The desktop's clipboard (the phone's general pasteboard), text only.
class Clipboard {
public:
    static void setText(const QString& text);
    static QString text();
};

} // namespace vexlo::platform
