#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

class QLabel;
class QNetworkReply;

namespace vexlo::platform {

// Loads images by address into image views (labels), caching them by address in memory and on disk
// under the cache folder. The view shows the placeholder at once and the image once it is there: from
// memory at once, from disk once a worker has decoded it, else once downloaded. A bad address, a
// failed download or bytes that are no image keep the placeholder.
class ImageDownloadCache : public QObject {
    Q_OBJECT
public:
    static ImageDownloadCache& shared();

    void setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder = {});
    void setImage(QLabel* view, const QString& address, const QPixmap& placeholder = {});

    void clearMemory();
    // Tests point the disk cache at a folder of their own; empty turns the disk cache off.
    void setDiskDirectory(const QString& path);
    QString diskDirectory() const { return m_diskDir; }
    int pendingDownloads() const { return int(m_pending.size()); }

    // The address a view was last asked to show (empty when none).
    static QUrl requestedUrl(const QLabel* view);

signals:
    // An image asked for has arrived (from disk or the network) or could not be had.
    void finished(const QUrl& url, bool ok);

private:
    explicit ImageDownloadCache(QObject* parent = nullptr);
    void startDownload(const QUrl& url);
    void startDownloadSoon(const QUrl& url);
    void readFromDisk(const QUrl& url, const QString& path);
    void onDiskRead(const QUrl& url, const QImage& image);
    // Into the memory cache; the pixmap it keeps.
    QPixmap keep(const QUrl& url, const QImage& image);
    void onReplyFinished(QNetworkReply* reply, const QUrl& url);
    void dropUnwanted(const QUrl& url, QObject* gone);
    QString diskPath(const QUrl& url) const;
    static bool isLoadable(const QUrl& url);

    struct Pending {
        QPointer<QNetworkReply> reply;
        bool readingDisk = false;
        bool downloadQueued = false;
        // Held as objects: a view's end is reported from ~QObject, where it is no label any more.
        QList<QPointer<QObject>> views;
    };
    void showOn(const Pending& pending, const QUrl& url, const QPixmap& pixmap);
    QHash<QUrl, Pending> m_pending;
    QCache<QUrl, QPixmap> m_memory;
    QString m_diskDir;
    // Last, so it goes first: its end waits for a read still running, before the object goes.
    QThreadPool m_readers;
};

} // namespace vexlo::platform
