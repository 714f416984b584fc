/*
 * Builds PNG files in memory from a per-row callback: encodePng writes the header chunk, deflates
 * every row into one IDAT chunk and closes with IEND. named looks a name up in a fixed table of
 * sizes and two colours, paints a striped diagonal gradient and caches the bytes under a mutex, so
 * each picture is encoded once per process. pictureCode paints digits as segment figures over
 * noise dashes and encodes afresh on every call.
 */
#include "PngImages.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace vexlo::sandbox {
namespace {

using Rgb = std::uint32_t; // 0xRRGGBB

// A picture's size in pixels and the two colours its gradient runs between; equal colours give a
// flat fill.
struct Look {
    int width;
    int height;
    Rgb from;
    Rgb to;
};

const std::map<std::string, Look>& looks() {
    static const std::map<std::string, Look> kLooks = {
        {"banner1", {750, 328, 0xFF6622, 0xFFB199}},
        {"banner2", {750, 328, 0x2B7BE4, 0x9CC8FF}},
        {"banner3", {750, 328, 0x1FA463, 0xA8E6C4}},
        {"tag_bank", {36, 36, 0xE53935, 0xFF8A80}},
        {"tag_insure", {36, 36, 0x3949AB, 0x8C9EFF}},
        {"logo", {120, 120, 0xFF6622, 0xFF6622}},
        {"product", {160, 160, 0x7E57C2, 0xD1C4E9}},
        // 36 megapixels of one colour: a small file that would take 144 MB once decoded.
        {"huge", {6000, 6000, 0x9E9E9E, 0x9E9E9E}},
    };
    return kLooks;
}

// Blends each channel num/den of the way from a to b, truncating: red 0xFF and 0x99 at 1/2 give
// (255 + 153) / 2 = 204. Every call here keeps num within 0..den, since named's largest num is
// width + height + 10 against den width + height + 12.
Rgb mix(Rgb a, Rgb b, int num, int den) {
    auto ch = [&](int shift) {
        return (((a >> shift) & 0xff) * Rgb(den - num) + ((b >> shift) & 0xff) * Rgb(num)) / Rgb(den);
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Most significant byte first, as PNG wants for lengths and header fields.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// A chunk is length, four-byte type, data, then a CRC-32 over type and data only; typeAt marks
// where the type begins so crc32 covers exactly those 4 + size bytes.
void appendChunk(std::string& out, const char type[4], const std::string& data) {
    appendBigEndian(out, std::uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    appendBigEndian(out, std::uint32_t(crc32(0, checked, uInt(4 + data.size()))));
}

// A PNG of 8-bit RGB rows, each filled by `row`. Written here with zlib rather than by Qt's image writer:
// that one loads image plugins and makes QObjects on the server's worker threads, and Qt, with no
// application object in this process, frees those threads' data twice at exit (heap corruption).
std::string encodePng(int width, int height, const std::function<void(int y, std::vector<Rgb>& line)>& row) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, std::uint32_t(width));
    appendBigEndian(header, std::uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);

    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::string compressed;
    std::vector<Rgb> line(size_t(width), 0);
    // Each scanline is one filter byte followed by width * 3 colour bytes; the buffer is reused
    // for every row and its leading byte stays zero.
    std::string raw(1 + size_t(width) * 3, '\0'); // filter type 0, then the pixels
    std::string out(64 * 1024, '\0');
    for (int y = 0; y < height; ++y) {
        row(y, line);
        for (size_t x = 0; x < line.size(); ++x) {
            raw[1 + x * 3] = char((line[x] >> 16) & 0xff);
            raw[2 + x * 3] = char((line[x] >> 8) & 0xff);
            raw[3 + x * 3] = char(line[x] & 0xff);
        }
        z.next_in = reinterpret_cast<Bytef*>(raw.data());
        z.avail_in = uInt(raw.size());
        // Only the last row is fed with Z_FINISH, which ends the stream; earlier rows let deflate
        // hold data back.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        // A full 64 KiB output buffer means more may be waiting, so deflate is called again until
        // some space is left, draining everything before the next row replaces next_in.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            compressed.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// The picture code's size and colours, and its figures' width, height, stroke and top.
constexpr int kWidth = 120, kHeight = 44;
constexpr Rgb kPaper = 0xF4F4F4, kNoise = 0xBBBBBB, kInk = 0x333366;
// Each figure sits in a 26-pixel cell starting at x = 10, so four figures end at x = 106 inside
// the 120-pixel width; a fifth would start at 114 and be clipped by fillRect.
constexpr int w = 18, h = 30, t = 3, top = 7;

// Paints columns x..x+w-1 of one row, clipped to the row, so a rectangle partly or wholly outside
// changes only what lies inside. The parameter w hides the file's constant w.
void fillRect(std::vector<Rgb>& line, int x, int w, Rgb colour) {
    for (int col = std::max(0, x); col < std::min(int(line.size()), x + w); ++col)
        line[size_t(col)] = colour;
}

} // namespace

// Unknown names return before the lock; encoding runs while the lock is held, so concurrent first
// requests for different names wait on each other.
std::optional<std::string> PngImages::named(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    const auto look = looks().find(name);
    if (look == looks().end())
        return std::nullopt;
    std::lock_guard lock(mutex);
    // Hands back a copy of the cached bytes.
    if (auto hit = cache.find(name); hit != cache.end())
        return hit->second;
    const Look& l = look->second;
    return cache[name] = encodePng(l.width, l.height, [&l](int y, std::vector<Rgb>& line) {
               for (int x = 0; x < l.width; ++x) {
                   // A diagonal gradient with faint stripes, so a picture is recognisable in screenshots.
                   const bool stripe = ((x + y) / 24) % 2 == 0;
                   line[size_t(x)] = mix(l.from, l.to, x + y + (stripe ? 0 : 12), l.width + l.height + 12);
               }
           });
}

// The digits are captured by reference, which holds because the row callback runs only inside this
// encodePng call.
std::string PngImages::pictureCode(const std::string& digits) {
    // Segments a-g of each figure 0-9.
    static const unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    return encodePng(kWidth, kHeight, [&digits](int y, std::vector<Rgb>& line) {
        std::fill(line.begin(), line.end(), kPaper);
        for (int i = 0; i < 30; ++i) {
            // Thirty dashes, each 2 pixels by 2 rows, at positions spread by multiplying by 23 and
            // 37 modulo the picture size, so every picture carries the same noise.
            const int noiseY = (i * 23) % kHeight;
            if (y >= noiseY && y < noiseY + 2)
                fillRect(line, (i * 37) % kWidth, 2, kNoise);
        }
        // True when the current row y lies in rows [from, from + rows).
        auto spans = [y](int from, int rows) { return y >= from && y < from + rows; };
        int x = 10;
        for (char c : digits) {
            // Any character other than a digit lights only bit 0x40, the middle bar.
            const unsigned bits = (c >= '0' && c <= '9') ? kSegments[c - '0'] : 0x40;
            // By the rows and columns drawn: 0x01 is the top bar, 0x02 and 0x04 the right strokes,
            // 0x08 the bottom bar, 0x10 and 0x20 the left strokes.
            if ((bits & 0x01) && spans(top, t))
                fillRect(line, x, w, kInk);
            if ((bits & 0x02) && spans(top, h / 2))
                fillRect(line, x + w - t, t, kInk);
            if ((bits & 0x04) && spans(top + h / 2, h / 2))
                fillRect(line, x + w - t, t, kInk);
            if ((bits & 0x08) && spans(top + h - t, t))
                fillRect(line, x, w, kInk);
            if ((bits & 0x10) && spans(top + h / 2, h / 2))
                fillRect(line, x, t, kInk);
            if ((bits & 0x20) && spans(top, h / 2))
                fillRect(line, x, t, kInk);
            if ((bits & 0x40) && spans(top + h / 2 - 1, t))
                fillRect(line, x, w, kInk);
            x += 26;
        }
    });
}

} // namespace vexlo::sandbox
