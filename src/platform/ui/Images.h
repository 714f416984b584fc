#pragma once

#include <QPixmap>
#include <QString>

namespace vexlo::platform {

// The phone's named images: a resource found by its name alone, wherever its .qrc put it
// ("tabbar_icon_help", "person_setting_icon.png"). A "name@2x.png" file is taken at scale 2, so sizes
// stay in points. An ".svg" is drawn at its own size in points, at scale 2 or the screen's if higher.
class Images {
public:
    static QPixmap named(const QString& name);
    // Starts decoding a picture file on a worker; the next named() of it takes the result, waiting for
    // it if need be. For the launch screen's picture, decoded while the launch's other work runs.
    static void prepareBeside(const QString& name);
};

} // namespace vexlo::platform
