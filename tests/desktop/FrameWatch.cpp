// vexlo-frame-watch: taps a point of a window through the X server (XTest) and reads the window's
// pictures back as fast as the server gives them, to tell what a person saw after the tap.
//
//   vexlo-frame-watch --window ID --tap X,Y [--region X,Y,W,H] [--watch MS]
//                     [--until-file FILE --until-text TEXT]
//
// The pointer rests on the point before the tap until the app has answered its arrival (two
// _NET_WM_PING round trips, each handled by the app's main thread after the pointer's events) and the
// region has then held still for a while: a hover effect, however late, is in the picture before the
// tap, so only the tap's own answer counts as feedback.
//
// Prints `name value` lines:
//   feedback_ms    tap to the first picture whose region differs from the one before the tap
//                  (-1 when none did within the watch)
//   frames         pictures read after the tap
//   black_frames   pictures that were mostly black (a window made again shows black until painted)
//   window_lost    1 when the window could no longer be read (destroyed, e.g. made again)
// With --until-file, the watch ends at the first changed picture of the window after TEXT appeared in
// FILE (the app's word that its page has loaded), and also prints:
//   page_ms           tap to that picture (-1 when TEXT did not appear within the watch)
//   longest_stall_ms  the longest time from the tap to that picture in which the window's picture did
//                     not change (-1 as page_ms); with a spinner turning, how long the app stood still
// Exit status 0 when the tap was sent and pictures could be read, else 1. Uses $DISPLAY.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Found at run time: libXtst ships with xdotool, its headers need not be installed.
using FakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);

bool g_windowLost = false;

int onXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        g_windowLost = true;
    return 0;
}

struct Area {
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;
};

// The region's pixels as 0xRRGGBB, or empty when the window cannot be read.
std::vector<unsigned long> capture(Display* display, Window window, const Area& area) {
    XImage* image =
        XGetImage(display, window, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image)
        return {};
    std::vector<unsigned long> pixels;
    pixels.reserve(size_t(area.width) * size_t(area.height));
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height; ++y) {
        if (direct) {
            const auto* row = reinterpret_cast<const unsigned char*>(image->data) + size_t(y) * image->bytes_per_line;
            for (int x = 0; x < area.width; ++x)
                pixels.push_back(row[4 * x] | (row[4 * x + 1] << 8) | (unsigned long)(row[4 * x + 2]) << 16);
        } else {
            for (int x = 0; x < area.width; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Whether the pictures (of the whole window, `width` wide) differ inside `region`.
bool differ(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b, int width, const Area& region) {
    if (a.size() != b.size())
        return true;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            if (a[size_t(y) * size_t(width) + size_t(x)] != b[size_t(y) * size_t(width) + size_t(x)])
                return true;
    return false;
}

bool mostlyBlack(const std::vector<unsigned long>& pixels) {
    size_t black = 0;
    for (unsigned long pixel : pixels) {
        const unsigned long r = pixel >> 16, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        black += r < 16 && g < 16 && b < 16;
    }
    return !pixels.empty() && black * 2 > pixels.size();
}

// Whether FILE holds TEXT (false while it cannot be read).
bool fileHolds(const std::string& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

// Sends _NET_WM_PING to the window and waits for its answer on the root window. The app answers on its
// main thread, after every event the server queued for it before the ping.
bool ping(Display* display, Window window, Window root, std::chrono::milliseconds limit) {
    static long serial = 0;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    const long stamp = ++serial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(pingAtom);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.window == root &&
                answer.xclient.message_type == protocols && Atom(answer.xclient.data.l[0]) == pingAtom &&
                answer.xclient.data.l[1] == stamp)
                return true;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return false;
}

bool answersPing(Display* display, Window window) {
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const bool answers = std::find(protocols, protocols + count, pingAtom) != protocols + count;
    XFree(protocols);
    return answers;
}

bool parseInts(const char* text, int* values, int count) {
    std::string rest(text);
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = int(std::strtol(rest.c_str(), &end, 10));
        if (end == rest.c_str())
            return false;
        rest = end;
        if (i + 1 < count) {
            if (rest.empty() || rest[0] != ',')
                return false;
            rest.erase(0, 1);
        }
    }
    return rest.empty();
}

} // namespace

int main(int argc, char** argv) {
    Window window = 0;
    int tap[2] = {-1, -1};
    Area region;
    int watchMs = 3000;
    std::string untilFile;
    std::string untilText;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        int box[4];
        if (option == "--window") {
            window = Window(std::strtoul(value, nullptr, 0));
        } else if (option == "--tap" && parseInts(value, tap, 2)) {
        } else if (option == "--region" && parseInts(value, box, 4)) {
            region = {box[0], box[1], box[2], box[3]};
        } else if (option == "--watch") {
            watchMs = std::atoi(value);
        } else if (option == "--until-file") {
            untilFile = value;
        } else if (option == "--until-text") {
            untilText = value;
        } else {
            std::fprintf(stderr, "vexlo-frame-watch: bad option %s %s\n", option.c_str(), value);
            return 1;
        }
    }
    if (!window || tap[0] < 0 || untilFile.empty() != untilText.empty()) {
        std::fprintf(stderr, "usage: vexlo-frame-watch --window ID --tap X,Y [--region X,Y,W,H] [--watch MS] "
                             "[--until-file FILE --until-text TEXT]\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vexlo-frame-watch: no display\n");
        return 1;
    }
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fakeButton = xtst ? reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent")) : nullptr;
    if (!fakeButton) {
        std::fprintf(stderr, "vexlo-frame-watch: XTest is not available\n");
        return 1;
    }
    XSetErrorHandler(onXError);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "vexlo-frame-watch: no window %lu\n", window);
        return 1;
    }
    const Area whole{0, 0, attributes.width, attributes.height};
    if (region.width < 0)
        region = whole;
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
        region.x + region.width > whole.width || region.y + region.height > whole.height) {
        std::fprintf(stderr, "vexlo-frame-watch: the region is not inside the window\n");
        return 1;
    }

    // The pointer rests on the point first, and the app's answer to its arrival (a hover effect) is in
    // the picture before the tap. Two round trips: the first is answered once the app has read the
    // pointer's events, the second once it has also run what they asked for (a repaint included).
    // The app answers on the root window, to those who listen for its structure.
    XSelectInput(display, attributes.root, StructureNotifyMask);
    XWarpPointer(display, None, window, 0, 0, 0, 0, tap[0], tap[1]);
    XSync(display, False);
    if (!answersPing(display, window)) {
        std::fprintf(stderr, "vexlo-frame-watch: the window does not answer _NET_WM_PING\n");
        return 1;
    }
    for (int i = 0; i < 2; ++i) {
        if (!ping(display, window, attributes.root, std::chrono::seconds(20))) {
            std::fprintf(stderr, "vexlo-frame-watch: the app did not answer\n");
            return 1;
        }
    }
    // Then the region holds still for a while (an animated hover, a late frame of the app).
    std::vector<unsigned long> before = capture(display, window, whole);
    {
        constexpr auto kStill = std::chrono::milliseconds(200);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        Clock::time_point still = Clock::now();
        while (!before.empty() && !g_windowLost && Clock::now() - still < kStill) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "vexlo-frame-watch: the region does not hold still before the tap\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::vector<unsigned long> now = capture(display, window, whole);
            if (now.empty() || differ(now, before, whole.width, region))
                still = Clock::now();
            before = std::move(now);
        }
    }
    if (before.empty() || g_windowLost) {
        std::fprintf(stderr, "vexlo-frame-watch: the window cannot be read\n");
        return 1;
    }

    const Clock::time_point tapped = Clock::now();
    fakeButton(display, 1, True, CurrentTime);
    fakeButton(display, 1, False, CurrentTime);
    XSync(display, False);

    long feedbackMs = -1;
    int frames = 0;
    int blackFrames = 0;
    const bool untilPage = !untilFile.empty();
    bool pageLoaded = false;
    long pageMs = -1;
    long longestStallMs = 0;
    Clock::time_point lastChange = tapped;
    std::vector<unsigned long> previous = before;
    while (Clock::now() - tapped < std::chrono::milliseconds(watchMs)) {
        // Read before the picture, so a picture taken after the app's word counts as after it.
        const bool loadedBefore = pageLoaded || (untilPage && fileHolds(untilFile, untilText));
        const std::vector<unsigned long> now = capture(display, window, whole);
        const Clock::time_point at = Clock::now();
        if (g_windowLost || now.empty())
            break;
        ++frames;
        if (feedbackMs < 0 && differ(now, before, whole.width, region))
            feedbackMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(at - tapped).count());
        if (mostlyBlack(now))
            ++blackFrames;
        pageLoaded = loadedBefore;
        if (untilPage && differ(now, previous, whole.width, whole)) {
            longestStallMs = std::max(
                longestStallMs, long(std::chrono::duration_cast<std::chrono::milliseconds>(at - lastChange).count()));
            lastChange = at;
            previous = now;
            if (pageLoaded) {
                pageMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(at - tapped).count());
                break;
            }
        }
    }
    std::printf("feedback_ms %ld\nframes %d\nblack_frames %d\nwindow_lost %d\n", feedbackMs, frames, blackFrames,
                g_windowLost ? 1 : 0);
    if (untilPage)
        std::printf("page_ms %ld\nlongest_stall_ms %ld\n", pageMs, pageMs < 0 ? -1L : longestStallMs);
    XCloseDisplay(display);
    return 0;
}
