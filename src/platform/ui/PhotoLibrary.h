#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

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
class PhotoLibrary : public QObject {
    Q_OBJECT
public:
    // A decode never allocates more than this (megabytes); bigger pictures count as unreadable.
    static constexpr int kAllocationLimitMb = 128;
    // A decoded picture's longer side is at most this many times the side asked for, so its memory
    // is bounded whatever its shape (a 64 x 480000 strip included).
    static constexpr int kMaxAspect = 4;
    // Decodes at once; each may hold up to kAllocationLimitMb while it runs.
    static constexpr int kThreads = 2;

    static PhotoLibrary* defaultLibrary();
    static QString rootPath();

    // The albums with at least one photo, in listing order; `refused` instead when the folder exists
    // but cannot be read (or is no folder). A missing folder is an empty library.
    void enumerateGroups(const QObject* context, std::function<void(const QList<PhotoGroup>&)> done,
                         std::function<void()> refused);

    // The photo upright (its EXIF orientation applied), decoded small: its shorter side about `side`
    // pixels, its longer side at most kMaxAspect x `side`. A null image when it cannot be read. Kept
    // in a bounded cache.
    void requestThumbnail(const PhotoAsset& asset, int side, const QObject* context,
                          std::function<void(const QImage&)> done);
    // The photo upright with its shorter side at most `maxShortSide` pixels and its longer side at most
    // kMaxAspect x `maxShortSide`, proportions kept. A null image when the file is gone, is no regular
    // file, is unreadable or too big to decode within the limit.
    void requestImage(const PhotoAsset& asset, int maxShortSide, const QObject* context,
                      std::function<void(const QImage&)> done);

    // The synchronous decode behind both requests, for worker threads. Opens only a regular file, and
    // never waits on the open.
    static QImage decode(const QString& path, int side);
    // The size a picture of `size` is decoded at for `side`: never larger than stored, the shorter
    // side at most `side`, the longer at most kMaxAspect x `side`.
    static QSize decodedSize(QSize size, int side);
    // The listing behind enumerateGroups; false when the folder cannot be read.
    static bool listGroups(const QString& root, QList<PhotoGroup>* groups);

    int cachedThumbnails() const;
    void clearCache();

    // The library's threads; tests look at what they run.
    QThreadPool* pool() { return &m_pool; }

private:
    explicit PhotoLibrary(QObject* parent = nullptr);
    void deliver(std::function<void()> work);

    QThreadPool m_pool;
};

} // namespace vexlo::platform
