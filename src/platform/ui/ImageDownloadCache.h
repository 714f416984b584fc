#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

class QLabel;
class QNetworkReply;

namespace vexlo::platform {

// Loads images by address into image views (labels), caching them by address in memory and on disk
// under the cache folder. The view shows the placeholder at once and the image once it is there; a
// bad address, a failed download or bytes that are no image keep the placeholder.
class ImageDownloadCache : public QObject {
    Q_OBJECT
public:
    static ImageDownloadCache& shared();

    void setImage(QLabel* view, const QUrl& url, const QPixmap& placeholder = {});
    void setImage(QLabel* view, const QString& address, const QPixmap& placeholder = {});

    // From memory or disk; a null pixmap when the address was never loaded.
    QPixmap cachedImage(const QUrl& url);
    void clearMemory();
    // Tests point the disk cache at a folder of their own; empty turns the disk cache off.
    void setDiskDirectory(const QString& path);
    QString diskDirectory() const { return m_diskDir; }
    int pendingDownloads() const { return int(m_pending.size()); }

    // The address a view was last asked to show (empty when none).
    static QUrl requestedUrl(const QLabel* view);

signals:
    void finished(const QUrl& url, bool ok);

private:
    explicit ImageDownloadCache(QObject* parent = nullptr);
    void startDownload(const QUrl& url);
    void onReplyFinished(QNetworkReply* reply, const QUrl& url);
    void dropUnwanted(const QUrl& url, QObject* gone);
    QString diskPath(const QUrl& url) const;
    static bool isLoadable(const QUrl& url);

    struct Pending {
        QPointer<QNetworkReply> reply;
        // Held as objects: a view's end is reported from ~QObject, where it is no label any more.
        QList<QPointer<QObject>> views;
    };
    QHash<QUrl, Pending> m_pending;
    QCache<QUrl, QPixmap> m_memory;
    QString m_diskDir;
};

} // namespace vexlo::platform
