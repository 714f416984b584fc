#pragma once

// A private Pictures folder filled by the test itself: solid-colour photos (told apart by colour),
// one stored sideways with an EXIF orientation, one corrupt, huge ones, tall strips, and links to
// pipes and devices. Header only: the support library links no Gui.

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace vexlo::test {

class PhotoFolder {
public:
    PhotoFolder() : m_dir(std::make_unique<QTemporaryDir>()) { qputenv("XDG_PICTURES_DIR", m_dir->path().toUtf8()); }
    ~PhotoFolder() { qunsetenv("XDG_PICTURES_DIR"); }

    QString path() const { return m_dir->path(); }

    // A JPEG of one colour. `order` sets its age: lower is older, so it lists first.
    QString addPhoto(const QString& name, QSize size, const QColor& color, int order, const QString& album = {}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return write(name, album, jpeg(image), order);
    }

    // `count` photos of `size` named `<prefix>0000.jpg` and on, oldest first, in the folder itself. They
    // look like photos to a decoder (gradients and shapes, not one colour) but are one picture encoded
    // once and written under each name, so a few hundred large ones take a moment to make.
    QStringList addLargePhotos(const QString& prefix, int count, QSize size, int firstOrder = 0) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(230, 170, 60));
        painter.fillRect(image.rect(), gradient);
        for (int i = 0; i < 200; ++i) {
            painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200));
            painter.drawEllipse(QPoint((i * 7919) % size.width(), (i * 104729) % size.height()), 40 + i % 90,
                                30 + i % 70);
        }
        painter.end();
        const QByteArray bytes = jpeg(image);
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << write(prefix + QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0')), {}, bytes,
                           firstOrder + i);
        return paths;
    }

    // A photo stored lying on its side (wide) whose EXIF orientation 6 turns it upright (tall): the
    // top half of the upright picture is `top`, the bottom half `bottom`.
    QString addRotatedPhoto(const QString& name, QSize upright, const QColor& top, const QColor& bottom, int order) {
        // Stored = upright turned 90 degrees counter-clockwise; the reader turns it clockwise back.
        QImage stored(upright.height(), upright.width(), QImage::Format_RGB32);
        QPainter painter(&stored);
        painter.fillRect(0, 0, stored.width() / 2, stored.height(), top);
        painter.fillRect(stored.width() / 2, 0, stored.width() - stored.width() / 2, stored.height(), bottom);
        painter.end();
        return write(name, {}, withOrientation(jpeg(stored), 6), order);
    }

    // A file named like a photo whose content is not one.
    QString addCorrupt(const QString& name, int order) {
        QByteArray bytes = jpeg(QImage(QSize(50, 50), QImage::Format_RGB32));
        bytes = bytes.left(20) + QByteArray(200, '\x5a');
        return write(name, {}, bytes, order);
    }

    // A PNG whose header claims 40000 x 40000 pixels: far more than any decode may allocate.
    QString addHuge(const QString& name, int order) {
        QImage small(QSize(8, 8), QImage::Format_RGB32);
        small.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
        // IHDR width and height sit at bytes 16..23.
        qToBigEndian<quint32>(40000, png.data() + 16);
        qToBigEndian<quint32>(40000, png.data() + 20);
        // The chunk's CRC covers its type and data (bytes 12..28); it sits at 29..32.
        qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
        return write(name, {}, png, order);
    }

    // A PNG of `size` with an alpha channel, so that it decodes to 4 bytes a pixel. The picture is
    // made once and copied for every further name of the same size.
    QString addStrip(const QString& name, QSize size, int order) {
        QDir dir(m_dir->path());
        const QString file = dir.filePath(name);
        if (m_strip.first != size || !QFile::exists(m_strip.second)) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(QColor(200, 40, 40, 180));
            image.save(file, "PNG");
            m_strip = {size, file};
        } else {
            QFile::copy(m_strip.second, file);
        }
        touch(file, order);
        return file;
    }

    // A link named like a photo to `target` (a pipe, a device), made in the folder or an album.
    QString addLink(const QString& name, const QString& target) {
        const QString file = QDir(m_dir->path()).filePath(name);
        QFile::link(target, file);
        return file;
    }

    static QByteArray jpeg(const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        return bytes;
    }

    // An APP1 EXIF segment with one IFD0 entry, Orientation, right after the start marker.
    static QByteArray withOrientation(const QByteArray& jpegBytes, quint16 orientation) {
        QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
        tiff += QByteArray("\0\x01", 2);                   // one entry
        tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
        tiff += char(orientation >> 8);
        tiff += char(orientation & 0xff);
        tiff += QByteArray(2, '\0'); // value padding
        tiff += QByteArray(4, '\0'); // no next IFD
        const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
        QByteArray segment("\xff\xe1", 2);
        const quint16 length = quint16(payload.size() + 2);
        segment += char(length >> 8);
        segment += char(length & 0xff);
        segment += payload;
        return jpegBytes.left(2) + segment + jpegBytes.mid(2);
    }

    static quint32 crc32(const QByteArray& bytes) {
        quint32 crc = 0xffffffffu;
        for (char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

private:
    QString write(const QString& name, const QString& album, const QByteArray& bytes, int order) {
        QDir dir(m_dir->path());
        if (!album.isEmpty()) {
            dir.mkpath(album);
            dir.cd(album);
        }
        const QString file = dir.filePath(name);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        touch(file, order);
        return file;
    }

    static void touch(const QString& file, int order) {
        QFile out(file);
        out.open(QIODevice::ReadWrite);
        out.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(order * 60),
                        QFileDevice::FileModificationTime);
        out.close();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::pair<QSize, QString> m_strip;
};

} // namespace vexlo::test
