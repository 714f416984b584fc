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

// One piece of work for the library's threads: a decode, or a listing.
struct PhotoLibrary::Job {
    quint64 id = 0;
    int priority = 0;
    QString path; // what a decode reads; empty for a listing
    std::function<void()> run;
};

struct PhotoLibrary::Waiter {
    quint64 job = 0;
    QPointer<const QObject> context;
    std::function<void(const QImage&)> done;
    QMetaObject::Connection gone;
};

PhotoLibrary::PhotoLibrary(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(kThreads);
    // Whatever is still queued at quit would otherwise hold up the end: the pool waits for its work.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PhotoLibrary::dropQueued);
}

PhotoLibrary::~PhotoLibrary() {
    dropQueued();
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
    return decode(path, [side](QSize upright) { return decodedSize(upright, side); });
}

QImage PhotoLibrary::decode(const QString& path, const SizeRule& rule) {
    const std::unique_ptr<QFile> file = openRegular(path);
    if (!file)
        return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const auto wantedFor = [&rule](QSize upright) {
        const QSize wanted = rule ? rule(upright) : upright;
        // Never larger than stored, and never more than a decode may allocate.
        if (wanted.isEmpty() || wanted.width() > upright.width() || wanted.height() > upright.height() ||
            qint64(wanted.width()) * wanted.height() * 4 > qint64(kAllocationLimitMb) * 1024 * 1024)
            return QSize();
        return wanted;
    };
    const QSize stored = reader.size();
    // The reader scales before it turns the picture upright.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize wanted;
    if (stored.isValid()) {
        wanted = wantedFor(turned ? stored.transposed() : stored);
        if (!wanted.isValid())
            return {};
        // Decoded at the wanted size: JPEG scales while decoding, so big photos never exist whole.
        const QSize scaled = turned ? wanted.transposed() : wanted;
        if (scaled != stored)
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that gave no size before reading, or ignored the scaled size.
    if (!wanted.isValid())
        wanted = wantedFor(image.size());
    if (!wanted.isValid())
        return {};
    if (wanted != image.size())
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void PhotoLibrary::deliver(std::function<void()> work) {
    // Called on a worker: hop to the library (which lives as long as the process); the work checks
    // its context there, on the main thread.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PhotoLibrary::enqueue(const std::shared_ptr<Job>& job) {
    bool startWorker = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto at = std::find_if(m_queue.begin(), m_queue.end(), [&job](const std::shared_ptr<Job>& queued) {
            return queued->priority < job->priority;
        });
        m_queue.insert(at, job);
        if (m_workers < kThreads) {
            ++m_workers;
            startWorker = true;
        }
    }
    if (startWorker)
        m_pool.start([this] { runQueue(); });
}

void PhotoLibrary::raise(quint64 id, int priority) {
    QMutexLocker lock(&m_mutex);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [id](const std::shared_ptr<Job>& queued) { return queued->id == id; });
    if (it == m_queue.end() || (*it)->priority >= priority)
        return;
    std::shared_ptr<Job> job = *it;
    m_queue.erase(it);
    job->priority = priority;
    m_queue.insert(std::find_if(m_queue.begin(), m_queue.end(),
                                [priority](const std::shared_ptr<Job>& queued) { return queued->priority < priority; }),
                   job);
}

bool PhotoLibrary::unqueue(quint64 id) {
    QMutexLocker lock(&m_mutex);
    const auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                 [id](const std::shared_ptr<Job>& queued) { return queued->id == id; });
    if (it == m_queue.end())
        return false;
    m_queue.erase(it);
    ++m_dropped;
    return true;
}

void PhotoLibrary::runQueue() {
    // A worker takes the first job until none is left; the queue's order decides what runs next.
    for (;;) {
        std::shared_ptr<Job> job;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty()) {
                --m_workers;
                return;
            }
            job = m_queue.takeFirst();
        }
        if (!job->path.isEmpty())
            emit decodeStarted(job->path);
        job->run();
    }
}

PhotoLibrary::Ticket PhotoLibrary::wait(quint64 job, const QObject* context, std::function<void(const QImage&)> done) {
    const Ticket ticket = ++m_lastId;
    auto waiter = std::make_shared<Waiter>();
    waiter->job = job;
    waiter->context = context;
    waiter->done = std::move(done);
    // A screen that goes takes its requests with it.
    if (context)
        waiter->gone = connect(context, &QObject::destroyed, this, [this, ticket] { cancel(ticket); });
    m_waiters.insert(ticket, waiter);
    m_pending[job].tickets << ticket;
    return ticket;
}

void PhotoLibrary::cancel(Ticket ticket) {
    const std::shared_ptr<Waiter> waiter = m_waiters.take(ticket);
    if (!waiter)
        return;
    disconnect(waiter->gone);
    const auto pending = m_pending.find(waiter->job);
    if (pending == m_pending.end())
        return;
    pending->tickets.removeOne(ticket);
    // A running decode goes on: it still fills the cache, and an equal request meanwhile joins it.
    if (pending->tickets.isEmpty() && unqueue(waiter->job))
        forget(waiter->job);
}

void PhotoLibrary::forget(quint64 job) {
    const Pending pending = m_pending.take(job);
    if (!pending.key.isEmpty() && m_byKey.value(pending.key) == job)
        m_byKey.remove(pending.key);
    for (const Ticket ticket : pending.tickets) {
        if (const std::shared_ptr<Waiter> waiter = m_waiters.take(ticket))
            disconnect(waiter->gone);
    }
}

void PhotoLibrary::finish(quint64 job, const QImage& image) {
    QList<std::shared_ptr<Waiter>> waiters;
    for (const Ticket ticket : m_pending.value(job).tickets) {
        if (std::shared_ptr<Waiter> waiter = m_waiters.value(ticket))
            waiters << waiter;
    }
    forget(job);
    // An answer may close a screen whose requests come later in the list: each checks its context.
    for (const std::shared_ptr<Waiter>& waiter : waiters) {
        if (waiter->context)
            waiter->done(image);
    }
}

void PhotoLibrary::dropQueued() {
    QList<std::shared_ptr<Job>> dropped;
    {
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_queue);
        m_dropped += dropped.size();
    }
    for (const std::shared_ptr<Job>& job : dropped)
        forget(job->id);
}

void PhotoLibrary::enumerateGroups(const QObject* context, std::function<void(const QList<PhotoGroup>&)> done,
                                   std::function<void()> refused) {
    QPointer<const QObject> guard(context);
    auto job = std::make_shared<Job>();
    job->id = ++m_lastId;
    // A listing is short and the picker shows nothing without it: it goes first.
    job->priority = int(Priority::Chosen) + 1;
    job->run = [this, guard, root = rootPath(), done = std::move(done), refused = std::move(refused)] {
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
    };
    enqueue(job);
}

PhotoLibrary::Ticket PhotoLibrary::requestThumbnail(const PhotoAsset& asset, int side, const QObject* context,
                                                    std::function<void(const QImage&)> done, Priority priority) {
    if (!done)
        return 0;
    const QString key = thumbnailKey(asset.path, side);
    {
        QMutexLocker lock(&shared().mutex);
        if (const QImage* cached = shared().thumbnails.object(key)) {
            QPointer<const QObject> guard(context);
            // Still later, never inside the caller.
            deliver([guard, image = *cached, done] {
                if (guard)
                    done(image);
            });
            return 0;
        }
    }
    // An equal request already waiting or running: one decode answers both.
    if (const quint64 running = m_byKey.value(key)) {
        raise(running, int(priority));
        return wait(running, context, std::move(done));
    }
    auto job = std::make_shared<Job>();
    job->id = ++m_lastId;
    job->priority = int(priority);
    job->path = asset.path;
    job->run = [this, id = job->id, key, path = asset.path, side] {
        const QImage image = decode(path, side);
        if (!image.isNull()) {
            QMutexLocker lock(&shared().mutex);
            shared().thumbnails.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        }
        deliver([this, id, image] { finish(id, image); });
    };
    m_pending.insert(job->id, {key, {}});
    m_byKey.insert(key, job->id);
    const Ticket ticket = wait(job->id, context, std::move(done));
    enqueue(job);
    return ticket;
}

PhotoLibrary::Ticket PhotoLibrary::requestImage(const PhotoAsset& asset, SizeRule rule, const QObject* context,
                                                std::function<void(const QImage&)> done) {
    if (!done)
        return 0;
    auto job = std::make_shared<Job>();
    job->id = ++m_lastId;
    job->priority = int(Priority::Chosen);
    job->path = asset.path;
    job->run = [this, id = job->id, path = asset.path, rule = std::move(rule)] {
        const QImage image = decode(path, rule);
        deliver([this, id, image] { finish(id, image); });
    };
    m_pending.insert(job->id, {});
    const Ticket ticket = wait(job->id, context, std::move(done));
    enqueue(job);
    return ticket;
}

QStringList PhotoLibrary::queuedPaths() const {
    QMutexLocker lock(&m_mutex);
    QStringList paths;
    for (const std::shared_ptr<Job>& job : m_queue)
        paths << job->path;
    return paths;
}

qint64 PhotoLibrary::droppedDecodes() const {
    return m_dropped;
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
