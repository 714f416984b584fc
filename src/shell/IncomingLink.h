#pragma once

#include <QString>
#include <QUrl>

namespace vexlo {

// Where a page address from outside the app (a desktop link's "url", a push payload's "url", the
// --open-url test option) may go: the web container takes only https pages of the service's own
// hosts; other http(s) addresses go to the desktop browser; everything else is refused.
class IncomingLink {
public:
    enum class Route { Container, Browser, Refused };

    // `pageUrl` as it arrived (percent-encoded or not); it is judged as the container would load it.
    static Route route(const QString& pageUrl);
    // The address as the container and the browser get it (WebViewController::pageAddress).
    static QUrl decoded(const QString& pageUrl);
};

} // namespace vexlo
