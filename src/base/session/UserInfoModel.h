#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkCookie>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkRequest;
class QObject;

namespace vexlo {

// The session: the login ticket (secure store "ppu"), the phone number of the last login and the two
// flags of the account flows (user defaults), the ticket cookie "PPU" for the service's web pages,
// log-out, and the service's own web hosts. Every other part reaches the session through it.
// Main thread.
class UserInfoModel {
public:
    static constexpr const char* kPPUKey = "ppu";
    static constexpr const char* kUsernameKey = "username";
    static constexpr const char* kIsRegisterKey = "isRegister";
    static constexpr const char* kIsModifyGesPasswordKey = "isModifyGesPassword";
    static constexpr const char* kPPUCookieName = "PPU";

    // Reports whether the secure store took a write or removal.
    using StoreDone = std::function<void(bool ok)>;

    static UserInfoModel* defaultUser();

    // Loads the ticket from the secure store once, at start-up, before anything asks for it; `done`
    // runs later on the main thread (dropped when `context` is gone). Further secure keys a flow needs
    // at once go in `moreKeys`.
    static void loadSession(std::function<void()> done, const QObject* context = nullptr,
                            const QStringList& moreKeys = {});

    // Log-out: the ticket, its cookie, "isRegister" and every cookie of both stores go; "username",
    // "isModifyGesPassword" and the gesture records stay.
    static void clearUserLoginInfoPPUAndCookie(StoreDone done = {});
    // Log-out for this run only: as above, but the keyring keeps the ticket. For a login screen shown
    // because the gesture records could not be read: nothing is removed because something else could
    // not be read, and the next launch that reads them asks for the pattern again.
    static void setAsideUserLoginInfoPPUAndCookie();

    // Before a web page loads: with a stored ticket the ticket cookie goes into the shared cookie
    // store, and a request to one of the service's own hosts over https gets the explicit header
    // "Cookie: PPU=<ticket>" (replacing any "Cookie" header). Other requests are left as they are.
    static void setUserPPuAndCookieWithRequest(QNetworkRequest& request);
    // The same for a request that is only a URL: the "Cookie" header value it must carry, if any.
    static std::optional<QByteArray> setUserPPuAndCookieForUrl(const QUrl& url);
    // The header rule alone, without touching the cookie store.
    static std::optional<QByteArray> ppuCookieHeaderForUrl(const QUrl& url);

    // The ticket cookie for `ticket` (empty when the ticket cannot travel in a cookie).
    static std::optional<QNetworkCookie> ppuCookie(const QString& ticket);
    // Puts the ticket cookie of the stored ticket into both cookie stores; false with no usable ticket.
    bool setPPUCookie();

    // From memory, as loaded at start-up or last set in this run; empty when logged out, and also
    // while the keyring could not be read: ticketKnown() tells these apart.
    QString userPPU();
    // False while the ticket is not loaded yet or the keyring could not be reached: then an empty
    // userPPU() does not mean "logged out".
    bool ticketKnown() const;
    // In memory at once; `done` reports whether the keyring took it. An empty ticket removes the entry
    // (and the ticket cookie).
    void setUserPPU(const QString& ppu, StoreDone done = {});
    void removeUserPPU(StoreDone done = {});

    QString userPhoneNumber() const;
    void setUserPhoneNumber(const QString& phoneNumber);

    // "YES", "NO" or empty; an empty value removes the key.
    QString isModifyPassword() const;
    void setIsModifyPassword(const QString& value);

    // "YES" or empty; anything but exactly "YES" removes the key.
    QString isFirstRegister() const;
    void setIsFirstRegister(const QString& value);

    // The service's own web hosts, each mapped to "YES".
    QMap<QString, QString> defaultVisitHost();

private:
    UserInfoModel() = default;
    void deletePPUCookie();
    // Sets the stored ticket's cookie into both stores and gives it back.
    std::optional<QNetworkCookie> storedPPUCookie();
    static std::optional<QByteArray> headerFor(const QUrl& url, const QNetworkCookie& cookie);

    QMap<QString, QString> m_defaultVisitHost;
};

} // namespace vexlo
