#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace vexlo::platform {

// One photo of the library: a picture file that Qt can read by its name's suffix.
struct PhotoAsset {
    QString path;
    QDateTime modified;

    bool isValid() const { return !path.isEmpty(); }
    bool operator==(const PhotoAsset& other) const { return path == other.path; }
};

// An album: the Pictures folder's own files, or one of its direct subfolders.
struct PhotoGroup {
    QString name;
    QString path;
    QList<PhotoAsset> assets; // oldest first
};

// The desktop's photo library: the user's Pictures folder (XDG_PICTURES_DIR, else the desktop's
// Pictures location). Its regular files (directly or through a link) form the first album, each
// direct subfolder (hidden ones aside) one more; links to pipes, devices or sockets are no photos.
// Every answer is computed on the library's own threads (a stuck file never takes the threads Qt's
// painting waits on) and delivered later on the main thread, and is dropped when its context object
// is gone by then.
//
// Decodes wait in one queue, the chosen photos' ahead of the grid's. A decode that nobody waits for
// any more (its request cancelled, its context gone) leaves the queue unrun; equal thumbnail requests
// share one decode; and at quit the queue is emptied, so the end waits at most for the decodes
// running then.
class PhotoLibrary : public QObject {
    Q_OBJECT
public:
    // A decode never allocates more than this (megabytes); bigger pictures count as unreadable.
    static constexpr int kAllocationLimitMb = 128;
    // A thumbnail's longer side is at most this many times the side asked for, so its memory is
    // bounded whatever its shape (a 64 x 480000 strip included).
    static constexpr int kMaxAspect = 4;
    // Decodes at once; each may hold up to kAllocationLimitMb while it runs.
    static constexpr int kThreads = 2;

    // Names one request until its answer, so that it can be cancelled; 0 names none (an answer from
    // the cache, or no request made).
    using Ticket = quint64;
    // Whose decode runs first: the photos the user chose go ahead of the grid's thumbnails.
    enum class Priority { Grid, Chosen };
    // The size to decode a picture at, from its upright size; an empty size when it cannot be used.
    using SizeRule = std::function<QSize(QSize upright)>;

    static PhotoLibrary* defaultLibrary();
    static QString rootPath();

    // The albums with at least one photo, in listing order; `refused` instead when the folder exists
    // but cannot be read (or is no folder). A missing folder is an empty library.
    void enumerateGroups(const QObject* context, std::function<void(const QList<PhotoGroup>&)> done,
                         std::function<void()> refused);

    // The photo upright (its EXIF orientation applied), decoded small: its shorter side about `side`
    // pixels, its longer side at most kMaxAspect x `side`. A null image when it cannot be read. Kept
    // in a bounded cache.
    Ticket requestThumbnail(const PhotoAsset& asset, int side, const QObject* context,
                            std::function<void(const QImage&)> done, Priority priority = Priority::Grid);
    // The photo upright at the size `rule` gives for it (never larger than stored), ahead of every
    // thumbnail. A null image when the file is gone, is no regular file, is unreadable, or it or the
    // size asked for is too big to decode within the limit.
    Ticket requestImage(const PhotoAsset& asset, SizeRule rule, const QObject* context,
                        std::function<void(const QImage&)> done);
    // The request's answer will not come; its decode leaves the queue when nobody else waits for it.
    void cancel(Ticket ticket);
    // Drops every queued decode unanswered; those running end on their own. Runs when the
    // application is about to quit.
    void dropQueued();

    // The synchronous decodes behind the requests, for worker threads. They open only a regular file,
    // and never wait on the open.
    static QImage decode(const QString& path, int side);
    static QImage decode(const QString& path, const SizeRule& rule);
    // The size a thumbnail of a picture of `size` is decoded at for `side`: never larger than stored,
    // the shorter side at most `side`, the longer at most kMaxAspect x `side`.
    static QSize decodedSize(QSize size, int side);
    // The listing behind enumerateGroups; false when the folder cannot be read.
    static bool listGroups(const QString& root, QList<PhotoGroup>* groups);

    int cachedThumbnails() const;
    void clearCache();

    // What the queue holds, first to run first, and how many decodes it dropped unrun so far.
    QStringList queuedPaths() const;
    qint64 droppedDecodes() const;

    // The library's threads; tests look at what they run.
    QThreadPool* pool() { return &m_pool; }

signals:
    // On a worker, as a decode begins.
    void decodeStarted(const QString& path);

private:
    struct Job;
    struct Waiter;

    explicit PhotoLibrary(QObject* parent = nullptr);
    ~PhotoLibrary() override;
    void deliver(std::function<void()> work);
    void enqueue(const std::shared_ptr<Job>& job);
    void raise(quint64 job, int priority);
    bool unqueue(quint64 job);
    void runQueue();
    void finish(quint64 job, const QImage& image);
    Ticket wait(quint64 job, const QObject* context, std::function<void(const QImage&)> done);
    void forget(quint64 job);

    // Main thread only: the decodes not yet answered, who waits for each, and the thumbnail decode
    // of each cache key.
    struct Pending {
        QString key;
        QList<Ticket> tickets;
    };
    QHash<quint64, Pending> m_pending;
    QHash<Ticket, std::shared_ptr<Waiter>> m_waiters;
    QHash<QString, quint64> m_byKey;
    quint64 m_lastId = 0;

    // Shared with the workers.
    mutable QMutex m_mutex;
    QList<std::shared_ptr<Job>> m_queue; // highest priority first, then oldest first
    int m_workers = 0;
    std::atomic<qint64> m_dropped{0};

    // Last, so that it ends (waiting for the running decodes) before what they use.
    QThreadPool m_pool;
};

} // namespace vexlo::platform
