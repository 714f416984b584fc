#include "PngImages.h"

#include <QBuffer>
#include <QImage>

#include <map>
#include <mutex>

namespace vexlo::sandbox {
namespace {

struct Look {
    int width;
    int height;
    QRgb from;
    QRgb to;
};

const std::map<std::string, Look>& looks() {
    static const std::map<std::string, Look> kLooks = {
        {"banner1", {750, 328, 0xFFFF6622, 0xFFFFB199}},
        {"banner2", {750, 328, 0xFF2B7BE4, 0xFF9CC8FF}},
        {"banner3", {750, 328, 0xFF1FA463, 0xFFA8E6C4}},
        {"tag_bank", {36, 36, 0xFFE53935, 0xFFFF8A80}},
        {"tag_insure", {36, 36, 0xFF3949AB, 0xFF8C9EFF}},
        {"logo", {120, 120, 0xFFFF6622, 0xFFFF6622}},
        {"product", {160, 160, 0xFF7E57C2, 0xFFD1C4E9}},
        // 36 megapixels of one colour: a small file that would take 144 MB once decoded.
        {"huge", {6000, 6000, 0xFF9E9E9E, 0xFF9E9E9E}},
    };
    return kLooks;
}

QRgb mix(QRgb a, QRgb b, int num, int den) {
    auto ch = [&](int shift) { return (((a >> shift) & 0xff) * (den - num) + ((b >> shift) & 0xff) * num) / den; };
    return qRgb(int(ch(16)), int(ch(8)), int(ch(0)));
}

std::string toPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void fillRect(QImage& image, int x, int y, int w, int h, QRgb colour) {
    for (int row = std::max(0, y); row < std::min(image.height(), y + h); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int col = std::max(0, x); col < std::min(image.width(), x + w); ++col)
            line[col] = colour;
    }
}

} // namespace

std::optional<std::string> PngImages::named(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    const auto look = looks().find(name);
    if (look == looks().end())
        return std::nullopt;
    std::lock_guard lock(mutex);
    if (auto hit = cache.find(name); hit != cache.end())
        return hit->second;
    const Look& l = look->second;
    QImage image(l.width, l.height, QImage::Format_RGB32);
    for (int y = 0; y < l.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < l.width; ++x) {
            // A diagonal gradient with faint stripes, so a picture is recognisable in screenshots.
            const bool stripe = ((x + y) / 24) % 2 == 0;
            line[x] = mix(l.from, l.to, x + y + (stripe ? 0 : 12), l.width + l.height + 12);
        }
    }
    return cache[name] = toPng(image);
}

std::string PngImages::pictureCode(const std::string& digits) {
    // Segments a-g of each figure 0-9.
    static const unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    QImage image(120, 44, QImage::Format_RGB32);
    image.fill(0xFFF4F4F4);
    for (int i = 0; i < 30; ++i)
        fillRect(image, (i * 37) % 120, (i * 23) % 44, 2, 2, 0xFFBBBBBB);
    int x = 10;
    for (char c : digits) {
        const unsigned bits = (c >= '0' && c <= '9') ? kSegments[c - '0'] : 0x40;
        const QRgb ink = 0xFF333366;
        const int w = 18, h = 30, t = 3, y = 7;
        if (bits & 0x01)
            fillRect(image, x, y, w, t, ink);
        if (bits & 0x02)
            fillRect(image, x + w - t, y, t, h / 2, ink);
        if (bits & 0x04)
            fillRect(image, x + w - t, y + h / 2, t, h / 2, ink);
        if (bits & 0x08)
            fillRect(image, x, y + h - t, w, t, ink);
        if (bits & 0x10)
            fillRect(image, x, y + h / 2, t, h / 2, ink);
        if (bits & 0x20)
            fillRect(image, x, y, t, h / 2, ink);
        if (bits & 0x40)
            fillRect(image, x, y + h / 2 - 1, w, t, ink);
        x += 26;
    }
    return toPng(image);
}

} // namespace vexlo::sandbox
