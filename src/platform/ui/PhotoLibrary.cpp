#include "PhotoLibrary.h"

#include <QCache>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo::platform {
namespace {

// Thumbnails are small; this keeps a few thousand of them (cost in kilobytes).
constexpr int kCacheKb = 48 * 1024;

struct Shared {
    QMutex mutex;
    QCache<QString, QImage> thumbnails{kCacheKb};
};

Shared& shared() {
    static Shared s;
    return s;
}

const QSet<QString>& readableSuffixes() {
    static const QSet<QString> suffixes = [] {
        QSet<QString> s;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            s.insert(QString::fromLatin1(format).toLower());
        // Vector pictures are documents rather than photos.
        s.remove(QStringLiteral("svg"));
        s.remove(QStringLiteral("svgz"));
        return s;
    }();
    return suffixes;
}

// What the path names, links followed, is a regular file. QDir's file filter lets a link to a pipe
// or a device through, and opening a pipe for reading waits for a writer.
bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The regular file at `path`, opened without waiting: a pipe or a device put there after the listing
// is refused rather than read.
std::unique_ptr<QFile> openRegular(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QList<PhotoAsset> photosIn(const QString& folder) {
    QList<PhotoAsset> assets;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& file : files) {
        if (readableSuffixes().contains(file.suffix().toLower()) && isRegularFile(file.absoluteFilePath()))
            assets.append({file.absoluteFilePath(), file.lastModified()});
    }
    std::sort(assets.begin(), assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    return assets;
}

QString thumbnailKey(const QString& path, int side) {
    return QString::number(side) + QLatin1Char(':') + path;
}

} // namespace

PhotoLibrary::PhotoLibrary(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(kThreads);
}

PhotoLibrary* PhotoLibrary::defaultLibrary() {
    static PhotoLibrary* library = new PhotoLibrary(QCoreApplication::instance());
    return library;
}

QString PhotoLibrary::rootPath() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_PICTURES_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

bool PhotoLibrary::listGroups(const QString& root, QList<PhotoGroup>* groups) {
    groups->clear();
    const QFileInfo info(root);
    if (!info.exists())
        return true;
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    QDir dir(root);
    if (!dir.isReadable())
        return false;
    const PhotoGroup top{dir.dirName(), dir.absolutePath(), photosIn(dir.absolutePath())};
    if (!top.assets.isEmpty())
        groups->append(top);
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& folder : folders) {
        PhotoGroup group{folder.fileName(), folder.absoluteFilePath(), photosIn(folder.absoluteFilePath())};
        if (!group.assets.isEmpty())
            groups->append(std::move(group));
    }
    return true;
}

QSize PhotoLibrary::decodedSize(QSize size, int side) {
    if (!size.isValid() || side <= 0)
        return size;
    const int shortSide = std::min(size.width(), size.height());
    const int longSide = std::max(size.width(), size.height());
    // The shorter side at the wanted size (or at most it), and the longer one bounded either way.
    const double scale = std::min(double(side) / shortSide, double(kMaxAspect) * side / longSide);
    // Never larger than stored.
    if (scale >= 1.0)
        return size;
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

QImage PhotoLibrary::decode(const QString& path, int side) {
    const std::unique_ptr<QFile> file = openRegular(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    const QSize wanted = decodedSize(size, side);
    // Decoded at the wanted size: JPEG scales while decoding, so big photos never exist whole.
    if (wanted != size)
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that ignored the scaled size (or gave no size before reading).
    const QSize bounded = decodedSize(image.size(), side);
    if (bounded != image.size())
        image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void PhotoLibrary::deliver(std::function<void()> work) {
    // Called on a worker: hop to the library (which lives as long as the process); the work checks
    // its context there, on the main thread.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PhotoLibrary::enumerateGroups(const QObject* context, std::function<void(const QList<PhotoGroup>&)> done,
                                   std::function<void()> refused) {
    QPointer<const QObject> guard(context);
    const QString root = rootPath();
    m_pool.start([this, guard, root, done = std::move(done), refused = std::move(refused)] {
        QList<PhotoGroup> groups;
        const bool readable = listGroups(root, &groups);
        deliver([guard, readable, groups, done, refused] {
            if (!guard)
                return;
            if (readable) {
                if (done)
                    done(groups);
            } else if (refused) {
                refused();
            }
        });
    });
}

void PhotoLibrary::requestThumbnail(const PhotoAsset& asset, int side, const QObject* context,
                                    std::function<void(const QImage&)> done) {
    if (!done)
        return;
    QPointer<const QObject> guard(context);
    const QString key = thumbnailKey(asset.path, side);
    {
        QMutexLocker lock(&shared().mutex);
        if (const QImage* cached = shared().thumbnails.object(key)) {
            // Still later, never inside the caller.
            deliver([guard, image = *cached, done] {
                if (guard)
                    done(image);
            });
            return;
        }
    }
    const QString path = asset.path;
    m_pool.start([this, guard, key, path, side, done] {
        const QImage image = decode(path, side);
        if (!image.isNull()) {
            QMutexLocker lock(&shared().mutex);
            shared().thumbnails.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        deliver([guard, image, done] {
            if (guard)
                done(image);
        });
    });
}

void PhotoLibrary::requestImage(const PhotoAsset& asset, int maxShortSide, const QObject* context,
                                std::function<void(const QImage&)> done) {
    if (!done)
        return;
    QPointer<const QObject> guard(context);
    const QString path = asset.path;
    m_pool.start([this, guard, path, maxShortSide, done] {
        const QImage image = decode(path, maxShortSide);
        deliver([guard, image, done] {
            if (guard)
                done(image);
        });
    });
}

int PhotoLibrary::cachedThumbnails() const {
    QMutexLocker lock(&shared().mutex);
    return int(shared().thumbnails.count());
}

void PhotoLibrary::clearCache() {
    QMutexLocker lock(&shared().mutex);
    shared().thumbnails.clear();
}

} // namespace vexlo::platform
