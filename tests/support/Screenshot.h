#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

#include <memory>

namespace vexlo::test {

// Pictures for a person to look at go only to VEXLO_SCREENSHOT_DIR. Without it nothing is written
// and the call succeeds, so a test never depends on a folder of one machine. True unless the
// folder is set and the picture could not be saved there.
inline bool saveScreenshot(const QImage& image, const QString& fileName) {
    const QString dir = qEnvironmentVariable("VEXLO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    return QDir().mkpath(dir) && image.save(QDir(dir).filePath(fileName));
}

inline bool saveScreenshot(QWidget* widget, const QString& fileName) {
    return saveScreenshot(widget->grab().toImage(), fileName);
}

template <class Window> bool saveScreenshot(const std::unique_ptr<Window>& window, const QString& fileName) {
    return saveScreenshot(static_cast<QWidget*>(window.get()), fileName);
}

} // namespace vexlo::test
