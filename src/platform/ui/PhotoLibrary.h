#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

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
// Pictures location). Its files form the first album, each direct subfolder (hidden ones aside) one
// more. Every answer is computed off the main thread and delivered later on the main thread, and is
// dropped when its context object is gone by then.
class PhotoLibrary : public QObject {
    Q_OBJECT
public:
    // A decode never allocates more than this (megabytes); bigger pictures count as unreadable.
    static constexpr int kAllocationLimitMb = 128;

    static PhotoLibrary* defaultLibrary();
    static QString rootPath();

    // The albums with at least one photo, in listing order; `refused` instead when the folder exists
    // but cannot be read (or is no folder). A missing folder is an empty library.
    void enumerateGroups(const QObject* context, std::function<void(const QList<PhotoGroup>&)> done,
                         std::function<void()> refused);

    // The photo upright (its EXIF orientation applied), decoded small: its shorter side about `side`
    // pixels. A null image when it cannot be read. Kept in a bounded cache.
    void requestThumbnail(const PhotoAsset& asset, int side, const QObject* context,
                          std::function<void(const QImage&)> done);
    // The photo upright with its shorter side at most `maxShortSide` pixels, proportions kept. A null
    // image when the file is gone, unreadable or too big to decode within the limit.
    void requestImage(const PhotoAsset& asset, int maxShortSide, const QObject* context,
                      std::function<void(const QImage&)> done);

    // The synchronous decode behind both requests, for worker threads.
    static QImage decode(const QString& path, int side, bool atMost);
    // The listing behind enumerateGroups; false when the folder cannot be read.
    static bool listGroups(const QString& root, QList<PhotoGroup>* groups);

    int cachedThumbnails() const;
    void clearCache();

private:
    explicit PhotoLibrary(QObject* parent = nullptr);
    void deliver(std::function<void()> work);
};

} // namespace vexlo::platform
