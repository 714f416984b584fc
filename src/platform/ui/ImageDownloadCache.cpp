#include "ImageDownloadCache.h"

#include "platform/core/MainQueue.h"
#include "platform/core/NetworkAccess.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcImages, "vexlo.images")

namespace vexlo::platform {
namespace {

constexpr char kUrlProperty[] = "vexloImageUrl";
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
constexpr int kTimeoutMs = 100'000;
constexpr int kMemoryBudgetKb = 64 * 1024;

// What a decoded image may take: 2048 x 2048 pixels (16 MB as 32-bit pixels). A larger picture (a
// server's mistake, or a small file that unpacks to gigabytes) is never decoded.
constexpr qint64 kMaxImagePixels = 2048 * 2048;

QImage decodeBounded(QIODevice* device) {
    QImageReader reader(device);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels) {
        qCDebug(lcImages) << "image not decoded: size" << size;
        return {};
    }
    // The header may lie; the decoder is held to the same bound, in MB.
    reader.setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)) + 1);
    return reader.read();
}

int costKb(const QPixmap& pixmap) {
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
    return int(std::max<qint64>(1, bytes / 1024));
}

} // namespace

ImageDownloadCache& ImageDownloadCache::shared() {
    static ImageDownloadCache* cache = new ImageDownloadCache(QCoreApplication::instance());
    return *cache;
}

ImageDownloadCache::ImageDownloadCache(QObject* parent) : QObject(parent), m_memory(kMemoryBudgetKb) {
    m_readers.setMaxThreadCount(2);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!base.isEmpty())
        m_diskDir = base + QStringLiteral("/images");
}

void ImageDownloadCache::setDiskDirectory(const QString& path) {
    m_diskDir = path;
}

void ImageDownloadCache::clearMemory() {
    m_memory.clear();
}

QUrl ImageDownloadCache::requestedUrl(const QLabel* view) {
    return view ? view->property(kUrlProperty).toUrl() : QUrl();
}

bool ImageDownloadCache::isLoadable(const QUrl& url) {
    // Addresses come from the server: only web addresses are fetched, never local files.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString ImageDownloadCache::diskPath(const QUrl& url) const {
    if (m_diskDir.isEmpty())
        return {};
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_diskDir + QLatin1Char('/') + QString::fromLatin1(key);
}

QPixmap ImageDownloadCache::keep(const QUrl& url, const QImage& image) {
    const QPixmap pixmap = QPixmap::fromImage(image);
    m_memory.insert(url, new QPixmap(pixmap), costKb(pixmap));
    return pixmap;
}

void ImageDownloadCache::setImage(QLabel* view, const QString& address, const QPixmap& placeholder) {
    setImage(view, QUrl(address.trimmed(), QUrl::StrictMode), placeholder);
}

void ImageDownloadCache::setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder) {
    if (!view)
        return;
    view->setProperty(kUrlProperty, url);
    // A reused view never keeps the previous address's image while the new one loads.
    if (placeholder.isNull())
        view->clear();
    else
        view->setPixmap(placeholder);
    if (!isLoadable(url))
        return;
    if (const QPixmap* hit = m_memory.object(url)) {
        view->setPixmap(*hit);
        return;
    }
    Pending& pending = m_pending[url];
    pending.views.append(view);
    // A view that goes (a carousel page scrolled far away) no longer waits for its image; a download
    // nobody waits for any more is dropped.
    connect(view, &QObject::destroyed, this, [this, url](QObject* gone) { dropUnwanted(url, gone); });
    if (pending.reply || pending.readingDisk || pending.downloadQueued)
        return;
    // Decoding a cached banner took the home's first frame several milliseconds per picture: a worker
    // reads it while the screen is built, as the phone's image cache does.
    const QString path = diskPath(url);
    if (!path.isEmpty() && QFile::exists(path))
        readFromDisk(url, path);
    else
        startDownloadSoon(url);
}

void ImageDownloadCache::startDownloadSoon(const QUrl& url) {
    // Sent once the screen that asked has been built: making a request took about a millisecond
    // each, on the way to the home's first frame.
    m_pending[url].downloadQueued = true;
    MainQueue::post(
        [this, url] {
            const auto it = m_pending.find(url);
            if (it == m_pending.end() || !it->downloadQueued)
                return; // nobody waits for it any more
            it->downloadQueued = false;
            if (!it->reply)
                startDownload(url);
        },
        this);
}

void ImageDownloadCache::readFromDisk(const QUrl& url, const QString& path) {
    m_pending[url].readingDisk = true;
    m_readers.start([this, url, path] {
        QImage image;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image = decodeBounded(&file);
        // The cache lives until the application's end, and its end waits for this read.
        QMetaObject::invokeMethod(
            this, [this, url, image] { onDiskRead(url, image); }, Qt::QueuedConnection);
    });
}

void ImageDownloadCache::onDiskRead(const QUrl& url, const QImage& image) {
    const auto it = m_pending.find(url);
    if (it == m_pending.end() || !it->readingDisk) {
        // Nobody waits for this read any more (its views went, or another read answered them first);
        // what was read is kept for the next view.
        if (!image.isNull())
            keep(url, image);
        return;
    }
    it->readingDisk = false;
    if (image.isNull()) {
        // A cached file that is no image any more: the address is asked again.
        qCDebug(lcImages) << "cached image unreadable, loading it again:" << url.host();
        startDownload(url);
        return;
    }
    showOn(m_pending.take(url), url, keep(url, image));
    emit finished(url, true);
}

void ImageDownloadCache::dropUnwanted(const QUrl& url, QObject* gone) {
    const auto it = m_pending.find(url);
    if (it == m_pending.end())
        return;
    // A widget reports its end before its guards are cleared: compare the pointer too.
    it->views.removeIf([gone](const QPointer<QObject>& view) { return view.isNull() || view.data() == gone; });
    if (!it->views.isEmpty())
        return;
    QPointer<QNetworkReply> reply = it->reply;
    m_pending.erase(it);
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ImageDownloadCache::startDownload(const QUrl& url) {
    QNetworkRequest request = NetworkAccess::newRequest(url);
    // The phone's start-up removes the "Accept" header from image requests: none is sent.
    request.setRawHeader("Accept", QByteArray());
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = NetworkAccess::manager()->get(request);
    m_pending[url].reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReplyFinished(reply, url); });
}

void ImageDownloadCache::onReplyFinished(QNetworkReply* reply, const QUrl& url) {
    reply->deleteLater();
    const Pending pending = m_pending.take(url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QPixmap pixmap;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        bytes = reply->readAll();
        QBuffer buffer(&bytes);
        if (bytes.size() <= kMaxImageBytes && buffer.open(QIODevice::ReadOnly)) {
            const QImage image = decodeBounded(&buffer);
            if (!image.isNull())
                pixmap = keep(url, image);
        }
    }
    if (pixmap.isNull()) {
        qCDebug(lcImages) << "image not loaded:" << url.host() << reply->error() << status;
        emit finished(url, false);
        return;
    }
    const QString path = diskPath(url);
    if (!path.isEmpty() && QDir().mkpath(m_diskDir)) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.commit();
        }
    }
    showOn(pending, url, pixmap);
    emit finished(url, true);
}

void ImageDownloadCache::showOn(const Pending& pending, const QUrl& url, const QPixmap& pixmap) {
    for (const QPointer<QObject>& object : pending.views) {
        // Only labels are added; a live one is still one.
        auto* view = static_cast<QLabel*>(object.data());
        if (view && requestedUrl(view) == url)
            view->setPixmap(pixmap);
    }
}

} // namespace vexlo::platform
