#pragma once

#include "WebEngineModule.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace vexlo::platform {

// Who started a navigation, worked out in one place from what the engine says of it. The engine's
// view feeds it; the navigation decision reads only its answer (the sender fields of WebNavigation).
// A sender the engine does not name counts as an empty address, which no decision trusts.
class NavigationSender {
public:
    // A top-frame navigation and the redirects that answer it, as far as its sender goes.
    struct Chain {
        bool byApplication = false;
        QUrl initiator;
        QUrl topDocument;
        QList<QUrl> initiators;
        // Each address of the chain so far.
        QList<QUrl> hops;
    };

    // What the engine has said of one navigation.
    struct Facts {
        WebNavigationType type = WebNavigationType::Other;
        bool isMainFrame = true;
        // Asked for by the application: load(), reload(), back and forward of its own.
        bool byApplication = false;
        // The origin of the document that started it, where the engine names one: a top-frame
        // request about to go out, a bridge message at its scheme handler, the first request of a
        // window a page opened (then `topDocuments` are its opener's). An empty address when the
        // engine named nobody; nothing while it has not been asked.
        std::optional<QUrl> initiator;
        // The documents on show in the top frame, the one the engine reports first (while the
        // application's own load runs, the one before it may still send).
        QList<QUrl> topDocuments;
        // For a redirect of the top frame (or a bridge message it led to): the chain it continues.
        const Chain* chain = nullptr;
    };

    // Fills the sender fields of `navigation` (byApplication, chainByApplication, initiator,
    // topDocument, initiators) from `facts`.
    static void fill(WebNavigation& navigation, const Facts& facts);
    static WebNavigation of(const QUrl& url, const Facts& facts);
};

} // namespace vexlo::platform
