#pragma once

#include <QDir>
#include <QFile>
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

// Text for the same person (a program's log), added to the end of its file in that folder, by the
// same rule.
inline bool appendBesideScreenshots(const QByteArray& text, const QString& fileName) {
    const QString dir = qEnvironmentVariable("VEXLO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    QFile file(QDir(dir).filePath(fileName));
    return QDir().mkpath(dir) && file.open(QIODevice::Append) && file.write(text) == text.size();
}

inline bool saveScreenshot(QWidget* widget, const QString& fileName) {
    return saveScreenshot(widget->grab().toImage(), fileName);
}

// Tests keep their window in a unique_ptr.
template <typename Window> bool saveScreenshot(const std::unique_ptr<Window>& window, const QString& fileName) {
    return saveScreenshot(static_cast<QWidget*>(window.get()), fileName);
}

} // namespace vexlo::test
