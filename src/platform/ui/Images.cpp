/*
 * Finds picture files among the application's Qt resources by base name alone, whatever folder and
 * extension they have, and turns them into pixmaps whose device pixel ratio keeps their size in
 * points. buildIndex walks the resource tree once and keeps, for each base name, the file with the
 * highest @2x or @3x scale. find registers this library's resources, builds that index on first
 * use and rebuilds it once when a name is missing. named renders SVG files itself and loads other
 * files, taking an image that prepareBeside already handed to a thread-pool worker when one is
 * pending for that path.
 */
#include "Images.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <optional>

static void initPlatformUiResources() {
    Q_INIT_RESOURCE(platformui);
}

namespace vexlo::platform {
namespace {

struct Entry {
    QString path;
    int scale = 1;
};

// Base name (no extension, no "@2x") -> the file of the highest scale.
QHash<QString, Entry> buildIndex() {
    // Captures the base and the scale digit: "icon@2x" gives "icon" and 2. "icon@4x" does not
    // match, so it is indexed whole at scale 1.
    static const QRegularExpression scaled(QStringLiteral("^(.*)@([23])x$"));
    static const QStringList kinds = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("svg"), QStringLiteral("gif")};
    QHash<QString, Entry> index;
    auto add = [&](const QFileInfo& info) {
        // The suffix is lower-cased first, so "PNG" counts; any other file is skipped.
        if (!kinds.contains(info.suffix().toLower()))
            return;
        // completeBaseName drops only the last suffix: "a.b.png" gives "a.b".
        QString base = info.completeBaseName();
        int scale = 1;
        const auto match = scaled.match(base);
        if (match.hasMatch()) {
            base = match.captured(1);
            scale = match.captured(2).toInt();
        }
        auto found = index.find(base);
        if (found == index.end() || found->scale < scale)
            index.insert(base, {info.filePath(), scale});
    };
    // Qt's own resources (four fifths of the files) hold none of the app's pictures; walking them
    // was most of the launch picture's lookup.
    const QFileInfoList top = QDir(QStringLiteral(":/")).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : top) {
        if (!entry.isDir()) {
            add(entry);
            continue;
        }
        if (entry.fileName() == QLatin1String("qt-project.org"))
            continue;
        // Walks every file below this top-level folder, at any depth.
        QDirIterator it(entry.filePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            add(QFileInfo(it.next()));
    }
    return index;
}

// A vector image at its own size in points, drawn for a 2x screen at least, so it stays sharp wherever
// the phone-shaped window is shown.
QPixmap renderSvg(const QString& path) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    // The ratio comes from the application only when it is a QGuiApplication; otherwise 1.0 is
    // used.
    const qreal screenScale =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qGuiApp->devicePixelRatio() : 1.0;
    // The ratio is rounded up and raised to at least 2: 1.0 gives 2, 1.25 gives 2 and 2.5 gives 3.
    const qreal scale = std::max<qreal>(2.0, std::ceil(screenScale));
    // A 24x24 document at scale 3 becomes a 72x72 image.
    QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    // The new QImage's memory is uninitialised, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // With the ratio set, the pixmap still measures 24x24 in points.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

// Main thread only, as is what is being decoded beside.
std::optional<Entry> find(const QString& name) {
    // The resources are registered before the first buildIndex, so the walk sees this library's
    // files.
    static bool initialised = false;
    if (!initialised) {
        initPlatformUiResources();
        initialised = true;
    }
    // Built on the first call only; the miss below can replace it.
    static QHash<QString, Entry> index = buildIndex();
    QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty())
        return std::nullopt;
    static const QRegularExpression scaled(QStringLiteral("@[23]x$"));
    base.remove(scaled);
    auto found = index.constFind(base);
    if (found == index.constEnd()) {
        // Libraries linked later may have registered their resources since.
        index = buildIndex();
        found = index.constFind(base);
        if (found == index.constEnd())
            return std::nullopt;
    }
    return *found;
}

// Maps a resource path to the image a worker is decoding for it. prepareBeside adds entries and
// named removes them.
QHash<QString, std::shared_future<QImage>>& decodingBeside() {
    static QHash<QString, std::shared_future<QImage>> decoding;
    return decoding;
}

} // namespace

QPixmap Images::named(const QString& name) {
    const std::optional<Entry> found = find(name);
    if (!found)
        return {};
    // Case-insensitive, so ".SVG" is rendered too.
    if (found->path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return renderSvg(found->path);
    QPixmap pixmap;
    // take removes the entry, so only the first named() call after prepareBeside uses the worker's
    // image. get() blocks until decoding finishes. Later calls load the file again.
    if (const std::shared_future<QImage> decoded = decodingBeside().take(found->path); decoded.valid())
        pixmap = QPixmap::fromImage(decoded.get());
    else
        pixmap.load(found->path);
    pixmap.setDevicePixelRatio(found->scale);
    return pixmap;
}

void Images::prepareBeside(const QString& name) {
    const std::optional<Entry> found = find(name);
    // SVG files are skipped because named renders them itself. A path whose decoding is already
    // pending is not started twice.
    if (!found || found->path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
        decodingBeside().contains(found->path))
        return;
    // packaged_task is move-only, so it is held by a shared_ptr that the copied pool lambda and
    // this function can share. The path is captured by value for the worker.
    auto decode = std::make_shared<std::packaged_task<QImage()>>([path = found->path] { return QImage(path); });
    // The future is stored on the calling thread before the task starts, so a named() call that
    // follows always finds it.
    decodingBeside().insert(found->path, decode->get_future().share());
    QThreadPool::globalInstance()->start([decode] { (*decode)(); });
}

} // namespace vexlo::platform
