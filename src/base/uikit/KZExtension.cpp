/*
 * Free helpers for widgets and images: hairline views found again by tag, a title-then-image
 * painting for buttons, image lookup in the kit's resources with @2x preferred, scaling and
 * compositing, delayed and pooled work, and pull-to-refresh. Repeated calls reuse the existing
 * line or arrangement object instead of adding another.
 */
#include "KZExtension.h"

#include "base/uikit/TKRefreshHeader.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewTags.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QThreadPool>
#include <QWidget>

#include <cmath>

// The kit's images live in a static library: its resources are registered by hand, once.
static void initKitResources() {
    Q_INIT_RESOURCE(uikit);
}

namespace vexlo::KZExtension {
namespace {

// Prefix for lookups by bare name; imageNamed appends the stem, an optional @2x and the suffix.
constexpr char kImagePrefix[] = ":/images/";

// Draws a push button's title with its image on the right. Qt's buttons put the icon first and
// keep a fixed gap, so the button's own painting is replaced while this object is installed.
class TitleImageArrangement : public QObject {
public:
    TitleImageArrangement(QAbstractButton* button, float space) : QObject(button), m_button(button), m_space(space) {
        setObjectName(QStringLiteral("kzTitleImageArrangement"));
    }
    void setSpace(float space) { m_space = space; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::Paint)
            return false;
        paint();
        // Returning true stops the button's own paint handler, so only this drawing appears.
        return true;
    }

private:
    void paint() {
        QStylePainter painter(m_button);
        QStyleOptionButton option;
        option.initFrom(m_button);
        option.text = m_button->text();
        option.icon = m_button->icon();
        option.iconSize = m_button->iconSize();
        auto* push = qobject_cast<QPushButton*>(m_button);
        if (push && push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (m_button->isDown())
            option.state |= QStyle::State_Sunken;
        else if (m_button->isChecked())
            option.state |= QStyle::State_On;
        // The bevel is drawn only for push buttons; other button kinds get title and image with no
        // frame.
        if (push)
            painter.drawControl(QStyle::CE_PushButtonBevel, option);

        const int space = int(std::lround(m_space));
        const int titleWidth = m_button->fontMetrics().horizontalAdvance(option.text);
        const int imageWidth = option.icon.isNull() ? 0 : option.iconSize.width();
        // The content area loses `space` on the right; title and image are centred in it as a block
        // of their two widths, then the image moves right past the title and the space.
        const QRect content = m_button->rect().adjusted(0, 0, -space, 0);
        // Example: a 100 px button, space 10, a 40 px title and a 16 px icon give a 90 px content
        // area, left = (90 - 56) / 2 = 17, and the icon at 17 + 40 + 10 = 67.
        const int left = content.left() + (content.width() - titleWidth - imageWidth) / 2;
        const QRect titleRect(left, content.top(), titleWidth, content.height());
        painter.drawItemText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, option.palette, m_button->isEnabled(),
                             option.text, QPalette::ButtonText);
        if (imageWidth > 0) {
            const QIcon::Mode mode = m_button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
            // Fetched at the button's device pixel ratio so the icon stays sharp on dense screens,
            // and greyed when the button is disabled.
            const QPixmap pixmap = option.icon.pixmap(option.iconSize, m_button->devicePixelRatioF(), mode);
            const QSize size = option.iconSize;
            const QPoint at(left + titleWidth + space, content.top() + (content.height() - size.height()) / 2);
            painter.drawPixmap(QRect(at, size), pixmap);
        }
    }

    QAbstractButton* m_button;
    float m_space;
};

qreal screenScale() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->primaryScreen())
        return app->primaryScreen()->devicePixelRatio();
    return 1.0;
}

} // namespace

// Reads the value as 0xAARRGGBB, so alpha is the top byte: a value given without it, such as
// 0x00FFFFFF, comes out fully transparent.
QColor colorWithInt(quint32 argb) {
    const auto alpha = quint8(argb >> 24);
    const auto red = quint8((argb >> 16) & 0xFF);
    const auto green = quint8((argb >> 8) & 0xFF);
    const auto blue = quint8(argb & 0xFF);
    return QColor(red, green, blue, alpha);
}

QWidget* findFirstResponder(QWidget* view) {
    if (!view)
        return nullptr;
    // Depth-first: the view itself, then each direct child's subtree in order; the first widget
    // holding its window's focus wins.
    if (view->window()->focusWidget() == view)
        return view;
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (QWidget* found = findFirstResponder(child))
            return found;
    }
    return nullptr;
}

QWidget* addLineToTop(QWidget* view) {
    return addLineToTopWithColor(view, colorWithInt(kHairlineGrey), 0.5);
}

QWidget* addLineToTopWithColor(QWidget* view, const QColor& color, double height) {
    // The line spans the screen's width, not the view's, starting at the view's left edge.
    const double width = platform::AppWindow::screenSize().width();
    return addLineToViewWithColor(view, color, QRectF(0, 0, width, height), kTopLineTag);
}

QWidget* addLineToBottomWithColor(QWidget* view, const QColor& color, double height) {
    if (!view)
        return nullptr;
    // Uses the view's current height, so the line sits on the bottom edge as laid out now and does
    // not follow later resizes.
    return addLineToBottomWithColor(view, color, height, QPointF(0, view->height()));
}

QWidget* addLineToBottomWithColor(QWidget* view, const QColor& color, double height, QPointF origin) {
    // The width runs from origin.x to the screen's right edge and the line sits just above
    // origin.y: origin (0, 44) with height 0.5 gives the frame (0, 43.5, width, 0.5).
    const double width = platform::AppWindow::screenSize().width() - origin.x();
    return addLineToViewWithColor(view, color, QRectF(origin.x(), origin.y() - height, width, height), kBottomLineTag);
}

QWidget* addLineToViewWithColor(QWidget* view, const QColor& color, const QRectF& frame, int tag) {
    if (!view)
        return nullptr;
    // A line already carrying this tag is reused, so calling again moves and recolours it instead
    // of adding another.
    QWidget* line = platform::viewWithTag(view, tag, true);
    if (!line)
        line = new QWidget(view);
    platform::setViewTag(line, tag);
    // Reparenting makes the frame apply in the view's own coordinates, whatever parent the found
    // line had.
    if (line->parentWidget() != view)
        line->setParent(view);
    // A 0.5 pt line still covers one whole logical pixel.
    line->setGeometry(frame.toAlignedRect());
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    line->raise();
    line->show();
    return line;
}

void kzTitleImageHorizontalAlignmentWithSpace(QAbstractButton* button, float space) {
    if (!button)
        return;
    // One arrangement per button: a second call only updates the space, so the filter is never
    // installed twice.
    auto* arrangement = button->findChild<TitleImageArrangement*>(QString(), Qt::FindDirectChildrenOnly);
    if (arrangement) {
        arrangement->setSpace(space);
    } else {
        arrangement = new TitleImageArrangement(button, space);
        button->installEventFilter(arrangement);
    }
    const int titleWidth = button->fontMetrics().horizontalAdvance(button->text());
    const int imageWidth = button->icon().isNull() ? 0 : button->iconSize().width();
    // Room for title, image and space plus 8 px: a 40 px title, a 16 px icon and space 10 give 74
    // px.
    button->setMinimumWidth(titleWidth + imageWidth + int(std::lround(space)) + 8);
    button->update();
}

QImage imageNamed(const QString& name) {
    static const bool registered = (initKitResources(), true);
    Q_UNUSED(registered);
    if (name.isEmpty())
        return {};
    // A full resource path is loaded as given, with no @2x search.
    if (name.startsWith(QLatin1String(":/")))
        return QImage(name);
    const QFileInfo info(name);
    // "arrow.png" gives the stem "arrow" and only png; "arrow" tries png, jpg, then svg, each
    // first as arrow@2x and then plain.
    const QString stem = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
    const QStringList suffixes = info.suffix().isEmpty()
                                     ? QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("svg")}
                                     : QStringList{info.suffix()};
    for (const QString& suffix : suffixes) {
        const QString hiDpi = kImagePrefix + stem + QStringLiteral("@2x.") + suffix;
        if (QFile::exists(hiDpi)) {
            QImage image(hiDpi);
            // Ratio 2 halves the file's logical size, so it lays out like the plain image.
            image.setDevicePixelRatio(2.0);
            return image;
        }
        const QString plain = kImagePrefix + stem + QLatin1Char('.') + suffix;
        if (QFile::exists(plain))
            return QImage(plain);
    }
    return {};
}

QImage createNewImageWithBigImageString(const QString& bigImage, const QString& smallImage) {
    const QImage big = imageNamed(bigImage);
    if (big.isNull())
        return {};
    const QImage small = imageNamed(smallImage);
    const qreal scale = screenScale();
    const QSizeF points = big.deviceIndependentSize();
    // The canvas has the big image's logical size at the screen's scale: a 30x30 pt image on a
    // ratio-2 screen gives 60x60 pixels.
    QImage result((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(QRectF(QPointF(0, 0), points), big);
    if (!small.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), small.deviceIndependentSize()), small);
    return result;
}

QImage createImageWithColor(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage imageByScalingAndCroppingForSize(const QImage& image, const QSizeF& targetSize) {
    const double tw = targetSize.width();
    const double th = targetSize.height();
    const QSizeF source = image.deviceIndependentSize();
    const double iw = source.width();
    const double ih = source.height();
    // An empty source or target makes no picture (and no division by zero).
    if (image.isNull() || !(tw >= 1 && th >= 1) || !(iw > 0 && ih > 0)) {
        qDebug() << "could not scale image";
        return {};
    }
    QRectF drawRect(0, 0, tw, th);
    if (source != targetSize) {
        const double widthFactor = tw / iw;
        const double heightFactor = th / ih;
        // Aspect fill: the larger factor makes the image cover the target, and the overflow is
        // split evenly. A 200x100 source into 100x100 gives scale 1 and x origin (100 - 200) / 2 =
        // -50.
        const double scale = std::max(widthFactor, heightFactor);
        const QSizeF scaled(iw * scale, ih * scale);
        QPointF origin(0, 0);
        if (widthFactor > heightFactor)
            origin.setY((th - scaled.height()) * 0.5);
        else if (widthFactor < heightFactor)
            origin.setX((tw - scaled.width()) * 0.5);
        drawRect = QRectF(origin, scaled);
    }
    QImage result(QSizeF(tw, th).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        qDebug() << "could not scale image";
        return {};
    }
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawRect, image);
    painter.end();
    return result;
}

void performAfterDelay(double delaySeconds, std::function<void()> block, const QObject* context) {
    if (!block)
        return;
    // Zero, negative and NaN delays all fail this test and are posted for the next pass of the
    // main queue.
    if (!(delaySeconds > 0)) {
        platform::MainQueue::post(std::move(block), context);
        return;
    }
    // About a century is far enough; it keeps the milliseconds inside 64 bits.
    const double ms = std::min(delaySeconds * 1000.0, 3.0e12);
    platform::MainQueue::after(qint64(std::llround(ms)), std::move(block), context);
}

void async(std::function<void()> block) {
    if (!block)
        return;
    // The block runs on a pool thread, so it must not touch widgets, and nothing reports when it
    // ends.
    QThreadPool::globalInstance()->start(std::move(block));
}

void addPullDownToRefreshWithBlock(QAbstractScrollArea* scrollView, std::function<void()> block) {
    if (!scrollView)
        return;
    // The caller keeps no handle to the header; the other refresh helpers find it again through
    // RefreshHeader::headerOf.
    TKRefreshHeader::headerWithRefreshingBlock(std::move(block))->attachTo(scrollView);
}

void scrollToTopToRefresh(QAbstractScrollArea* scrollView) {
    if (RefreshHeader* header = RefreshHeader::headerOf(scrollView))
        header->beginRefreshing();
}

void stopRefreshing(QAbstractScrollArea* scrollView) {
    RefreshHeader* header = RefreshHeader::headerOf(scrollView);
    // No refresh running means nothing to end, so a stray call leaves the header as it is.
    if (header && header->isRefreshing())
        header->endRefreshing();
}

} // namespace vexlo::KZExtension
