#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QAbstractButton;
class QAbstractScrollArea;
class QObject;
class QWidget;

namespace vexlo {

// The shared helpers on colours, views, buttons, images, scroll areas and deferred work. None of them
// keeps state; views they add are found again by tag.
namespace KZExtension {

inline constexpr int kTopLineTag = 9001;
inline constexpr int kBottomLineTag = 9002;
inline constexpr quint32 kHairlineGrey = 0xFFCCCCCC;
inline constexpr quint32 kThemeOrange = 0xFFFF6622;

// Every colour of the app is written as one ARGB number: bits 31-24 alpha, then red, green, blue.
QColor colorWithInt(quint32 argb);

// The widget that has the keyboard focus of its window, searched depth first in stacking order
// (back to front) from the view itself; nullptr when none of the subtree has it.
QWidget* findFirstResponder(QWidget* view);

// Hairlines, placed with the sizes at the time of the call (they do not follow later resizes). A view
// gets at most one top line (tag 9001) and one bottom line (tag 9002): asking again reuses it.
QWidget* addLineToTop(QWidget* view);
QWidget* addLineToTopWithColor(QWidget* view, const QColor& color, double height);
QWidget* addLineToBottomWithColor(QWidget* view, const QColor& color, double height);
QWidget* addLineToBottomWithColor(QWidget* view, const QColor& color, double height, QPointF origin);
QWidget* addLineToViewWithColor(QWidget* view, const QColor& color, const QRectF& frame, int tag);

// Title on the left, image on its right, `space` points between them; the button grows by `space`
// on the right.
void kzTitleImageHorizontalAlignmentWithSpace(QAbstractButton* button, float space);

// An image resource of the app by name ("add_img.png", or without the extension), looked up under
// ":/images/" (a "name@2x" file is preferred and gets scale 2); null when missing. The first call
// registers the kit's own resource file, which a static library cannot do by itself.
QImage imageNamed(const QString& name);
// The big image with the small one drawn over it, both from the top-left corner, at the screen's scale.
QImage createNewImageWithBigImageString(const QString& bigImage, const QString& smallImage);
// A 1 x 1 image of the colour.
QImage createImageWithColor(const QColor& color);
// Aspect-fill into the size (centred, the overflow cropped) at scale 1; null when it cannot be made.
QImage imageByScalingAndCroppingForSize(const QImage& image, const QSizeF& targetSize);

// Runs the block on the main thread after the delay in seconds, as Clock::current() counts it; a delay
// of zero or less still runs it later, never inside the caller. Without a block nothing happens. With
// a context the block is dropped when the context is gone by then.
void performAfterDelay(double delaySeconds, std::function<void()> block, const QObject* context = nullptr);
// Runs the block on a background thread of the global pool.
void async(std::function<void()> block);

// Pull-to-refresh on a scroll area (one header per area; a new one replaces the old).
void addPullDownToRefreshWithBlock(QAbstractScrollArea* scrollView, std::function<void()> block);
void scrollToTopToRefresh(QAbstractScrollArea* scrollView);
void stopRefreshing(QAbstractScrollArea* scrollView);

} // namespace KZExtension

} // namespace vexlo
