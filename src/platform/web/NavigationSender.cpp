#include "NavigationSender.h"

namespace vexlo::platform {
namespace {

void addUnique(QList<QUrl>& list, const QUrl& url) {
    if (!list.contains(url))
        list.append(url);
}

} // namespace

void NavigationSender::fill(WebNavigation& navigation, const Facts& facts) {
    navigation.type = facts.type;
    navigation.isMainFrame = facts.isMainFrame;
    navigation.byApplication = facts.byApplication;
    navigation.chainByApplication = false;
    navigation.initiator = QUrl();
    navigation.topDocument = facts.topDocuments.isEmpty() ? QUrl() : facts.topDocuments.first();
    navigation.initiators.clear();
    if (facts.byApplication)
        return;

    const bool redirect = facts.isMainFrame && facts.type == WebNavigationType::Redirect && facts.chain;
    if (redirect) {
        navigation.chainByApplication = facts.chain->byApplication;
        navigation.topDocument = facts.chain->topDocument;
    }
    if (facts.initiator) {
        navigation.initiator = *facts.initiator;
    } else if (redirect) {
        navigation.initiator = facts.chain->initiator;
    } else if (facts.isMainFrame &&
               (facts.type == WebNavigationType::BackForward || facts.type == WebNavigationType::Reload)) {
        // A page's own move through its history or reload: the engine names the document that first
        // went to the entry, not the one moving, so these are the top document's.
        navigation.initiator = navigation.topDocument;
    }

    if (facts.initiator)
        navigation.initiators.append(*facts.initiator);
    // Whoever sent it, it acts on the page on show; a redirect also runs on each hop's say-so.
    if (!redirect || facts.initiator) {
        for (const QUrl& top : facts.topDocuments)
            addUnique(navigation.initiators, top);
    }
    if (redirect) {
        for (const QUrl& url : facts.chain->initiators)
            addUnique(navigation.initiators, url);
        for (const QUrl& hop : facts.chain->hops)
            addUnique(navigation.initiators, hop);
    }
    if (navigation.initiators.isEmpty())
        navigation.initiators.append(QUrl());
}

WebNavigation NavigationSender::of(const QUrl& url, const Facts& facts) {
    WebNavigation navigation;
    navigation.url = url;
    fill(navigation, facts);
    return navigation;
}

} // namespace vexlo::platform
