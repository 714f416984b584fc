#include "UserInfoModel.h"

#include "platform/core/AppConfig.h"
#include "platform/core/CookieStore.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SecureStore.h"

#include <QLoggingCategory>
#include <QNetworkRequest>

namespace vexlo {
namespace {

Q_LOGGING_CATEGORY(lcSession, "vexlo.session")

using platform::Defaults;
using platform::SecureStore;

const QString kPPU = QString::fromLatin1(UserInfoModel::kPPUKey);
const QString kUsername = QString::fromLatin1(UserInfoModel::kUsernameKey);
const QString kIsRegister = QString::fromLatin1(UserInfoModel::kIsRegisterKey);
const QString kIsModifyGesPassword = QString::fromLatin1(UserInfoModel::kIsModifyGesPasswordKey);
const QByteArray kCookieHeader = QByteArrayLiteral("Cookie");

// A ticket goes into a cookie and a header verbatim: it must be a cookie value as RFC 6265 has it,
// so a peer's ticket can never add cookies, attributes or header lines of its own.
bool isCookieSafe(const QString& ticket) {
    if (ticket.isEmpty())
        return false;
    for (QChar c : ticket) {
        const ushort u = c.unicode();
        if (u < 0x21 || u > 0x7e || u == '"' || u == ',' || u == ';' || u == '\\')
            return false;
    }
    return true;
}

} // namespace

UserInfoModel* UserInfoModel::defaultUser() {
    // Made once, thread-safely, and kept for the whole run.
    static UserInfoModel* user = new UserInfoModel;
    return user;
}

void UserInfoModel::clearUserLoginInfoPPUAndCookie(StoreDone done) {
    UserInfoModel* user = defaultUser();
    user->removeUserPPU(std::move(done));
    user->setIsFirstRegister(QString());
    platform::CookieStore::deleteAllCookies();
}

void UserInfoModel::setAsideUserLoginInfoPPUAndCookie() {
    UserInfoModel* user = defaultUser();
    // Only a ticket in use is set aside; an absent one stays absent, an unreadable one unknown.
    if (SecureStore::state(kPPU) == SecureStore::State::Known)
        SecureStore::setAside(kPPU);
    user->deletePPUCookie();
    user->setIsFirstRegister(QString());
    platform::CookieStore::deleteAllCookies();
}

std::optional<QNetworkCookie> UserInfoModel::ppuCookie(const QString& ticket) {
    if (!isCookieSafe(ticket))
        return std::nullopt;
    QNetworkCookie cookie(QByteArray(kPPUCookieName), ticket.toLatin1());
    cookie.setDomain(platform::AppConfig::cookieDomain());
    cookie.setPath(QStringLiteral("/"));
    // Only the service's pages over https may see the ticket, and no page script needs to read it.
    cookie.setSecure(true);
    cookie.setHttpOnly(true);
    return cookie;
}

bool UserInfoModel::setPPUCookie() {
    return storedPPUCookie().has_value();
}

std::optional<QNetworkCookie> UserInfoModel::storedPPUCookie() {
    const QString ticket = userPPU();
    if (ticket.isEmpty())
        return std::nullopt;
    auto cookie = ppuCookie(ticket);
    if (!cookie) {
        qCWarning(lcSession) << "the ticket holds characters a cookie cannot carry; no ticket cookie set";
        return std::nullopt;
    }
    if (!platform::CookieStore::setCookie(*cookie))
        return std::nullopt;
    return cookie;
}

std::optional<QByteArray> UserInfoModel::headerFor(const QUrl& url, const QNetworkCookie& cookie) {
    // The cookie jar already keeps a Secure cookie off plain http; the explicit header must too.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!defaultUser()->defaultVisitHost().contains(url.host().toLower()))
        return std::nullopt;
    return cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
}

std::optional<QByteArray> UserInfoModel::ppuCookieHeaderForUrl(const QUrl& url) {
    const auto cookie = ppuCookie(defaultUser()->userPPU());
    if (!cookie)
        return std::nullopt;
    return headerFor(url, *cookie);
}

std::optional<QByteArray> UserInfoModel::setUserPPuAndCookieForUrl(const QUrl& url) {
    const auto cookie = defaultUser()->storedPPUCookie();
    if (!cookie)
        return std::nullopt;
    return headerFor(url, *cookie);
}

void UserInfoModel::setUserPPuAndCookieWithRequest(QNetworkRequest& request) {
    if (const auto header = setUserPPuAndCookieForUrl(request.url()))
        request.setRawHeader(kCookieHeader, *header);
}

QString UserInfoModel::userPPU() {
    return SecureStore::value(kPPU);
}

bool UserInfoModel::ticketKnown() const {
    return SecureStore::isKnown(kPPU);
}

void UserInfoModel::loadSession(std::function<void()> done, const QObject* context, const QStringList& moreKeys) {
    SecureStore::preload(QStringList{kPPU} + moreKeys, std::move(done), context);
}

void UserInfoModel::setUserPPU(const QString& ppu, StoreDone done) {
    auto report = [done = std::move(done)](const SecureStore::Result& result) {
        if (done)
            done(result.ok());
    };
    if (ppu.isEmpty()) {
        // A ticket this run could not read (a locked keyring) is not in use here; removing it would
        // sign out, behind the user's back, a run that can read it.
        if (SecureStore::state(kPPU) == SecureStore::State::Unknown) {
            deletePPUCookie();
            platform::MainQueue::post([report = std::move(report)] {
                report(
                    {SecureStore::Status::Unavailable, {}, QStringLiteral("left in a keyring that could not be read")});
            });
            return;
        }
        SecureStore::remove(kPPU, std::move(report));
        // A cookie left behind would keep the removed ticket signed in on the web pages.
        deletePPUCookie();
        return;
    }
    SecureStore::write(kPPU, ppu, std::move(report));
}

void UserInfoModel::removeUserPPU(StoreDone done) {
    setUserPPU(QString(), std::move(done));
}

void UserInfoModel::deletePPUCookie() {
    // Any value will do: the stores match by name, domain and path.
    if (const auto cookie = ppuCookie(QStringLiteral("x")))
        platform::CookieStore::deleteCookie(*cookie);
}

QString UserInfoModel::userPhoneNumber() const {
    return Defaults::string(kUsername);
}

void UserInfoModel::setUserPhoneNumber(const QString& phoneNumber) {
    if (phoneNumber.isNull())
        Defaults::remove(kUsername);
    else
        Defaults::setString(kUsername, phoneNumber);
}

QString UserInfoModel::isModifyPassword() const {
    return Defaults::string(kIsModifyGesPassword);
}

void UserInfoModel::setIsModifyPassword(const QString& value) {
    if (value.isEmpty())
        Defaults::remove(kIsModifyGesPassword);
    else
        Defaults::setString(kIsModifyGesPassword, value);
}

QString UserInfoModel::isFirstRegister() const {
    return Defaults::isYes(kIsRegister) ? QString::fromLatin1(Defaults::kYes) : QString();
}

void UserInfoModel::setIsFirstRegister(const QString& value) {
    if (value == QLatin1String(Defaults::kYes))
        Defaults::setString(kIsRegister, value);
    else
        Defaults::remove(kIsRegister);
}

QMap<QString, QString> UserInfoModel::defaultVisitHost() {
    if (m_defaultVisitHost.isEmpty()) {
        for (const QString& host : platform::AppConfig::ownHosts())
            m_defaultVisitHost.insert(host.toLower(), QString::fromLatin1(Defaults::kYes));
    }
    return m_defaultVisitHost;
}

} // namespace vexlo
