// lernwick-screen-timer: times what a person sees on an X display, from a launch or a key press to
// pixels on the screen. It reads the screen through shared memory (XShm) as fast as it can and types
// keys through the XTest extension, so the whole road is timed: Qt, the web engine's renderer and
// compositor, and the X server.
//
//   launch [--timeout S] [--stable S] [--threshold PX] [--log FILE] -- COMMAND ARGS...
//       Starts COMMAND in a session of its own and prints "pid=P window_s=W complete_s=C":
//       W when the screen first changed, C when it last changed by more than PX pixels from the
//       frame it then kept for S seconds ("visually complete"). COMMAND keeps running; end it by
//       its pid (it leads its own process group).
//   keys KEY [--count N] [--base S] [--gap S] [--timeout S] [--prepare KEY] [--settle S] [--region X,Y,W,H]
//       Presses KEY N times and prints, for each press, the milliseconds until the screen (or the
//       region) differs from every frame seen in the S seconds before the press (a blinking caret is
//       learnt there), then "median_ms=M presses=N". With --prepare, another key is pressed before
//       each timed one and the screen is let settle first (a card's answer shown before it is rated).
//   press KEY...          Presses keys one after the other ("ctrl+3", "End", "Return", "x").
//   settle [--stable S] [--timeout S] [--threshold PX]
//       Waits until the screen has not changed by more than PX pixels for S seconds; prints settle_s.
//   move X Y              Puts the pointer at X,Y (without a window manager, keys go to the window
//                         under the pointer).
//   shot FILE.png         Saves the screen.
//   windows               Prints "X Y WIDTH HEIGHT" of each top-level window shown, the largest first.
//
// Keys are X keysym names, with "ctrl+", "shift+" and "alt+" before them as needed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleepSeconds(double seconds)
{
    if (seconds <= 0)
        return;
    timespec ts { time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9) };
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "lernwick-screen-timer: %s\n", message.c_str());
    std::exit(2);
}

Display* openDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the display (is DISPLAY set?)");
    return display;
}

struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// One frame of the screen (or a region of it), 32 bits per pixel, read through shared memory.
class Screen {
public:
    explicit Screen(std::optional<Region> region = std::nullopt)
    {
        m_display = openDisplay();
        int major = 0, minor = 0;
        Bool pixmaps = False;
        if (!XShmQueryVersion(m_display, &major, &minor, &pixmaps))
            fail("the X server has no MIT-SHM extension");
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        m_region = region.value_or(Region { 0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen) });
        Visual* visual = DefaultVisual(m_display, screen);
        const int depth = DefaultDepth(m_display, screen);
        m_image = XShmCreateImage(
            m_display, visual, unsigned(depth), ZPixmap, nullptr, &m_shm, unsigned(m_region.width), unsigned(m_region.height));
        if (!m_image || m_image->bits_per_pixel != 32)
            fail("needs a 24- or 32-bit screen");
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_image->height), IPC_CREAT | 0600);
        if (m_shm.shmid < 0)
            fail("shmget failed");
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        if (!XShmAttach(m_display, &m_shm))
            fail("XShmAttach failed");
        XSync(m_display, False);
        // Gone with the last detach, even if this program is killed.
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
    }

    ~Screen()
    {
        XShmDetach(m_display, &m_shm);
        XDestroyImage(m_image);
        shmdt(m_shm.shmaddr);
        XCloseDisplay(m_display);
    }

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    Display* display() const { return m_display; }
    size_t pixelCount() const { return size_t(m_region.width) * size_t(m_region.height); }

    // Reads the screen into `frame`; the time halfway through the read.
    double grab(std::vector<uint32_t>& frame)
    {
        const double start = now();
        if (!XShmGetImage(m_display, m_root, m_image, m_region.x, m_region.y, AllPlanes))
            fail("XShmGetImage failed");
        const double end = now();
        frame.resize(pixelCount());
        for (int row = 0; row < m_region.height; ++row)
            std::memcpy(frame.data() + size_t(row) * size_t(m_region.width),
                m_image->data + size_t(row) * size_t(m_image->bytes_per_line), size_t(m_region.width) * 4);
        return (start + end) / 2;
    }

    // The number of pixels that differ, counted up to `limit` + 1.
    static size_t difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t limit)
    {
        if (a.size() != b.size())
            return limit + 1;
        size_t count = 0;
        const size_t n = a.size();
        // Whole blocks that are equal are skipped with memcmp, which is much faster than a pixel loop.
        constexpr size_t kBlock = 256;
        for (size_t i = 0; i < n; i += kBlock) {
            const size_t length = std::min(kBlock, n - i);
            if (std::memcmp(a.data() + i, b.data() + i, length * 4) == 0)
                continue;
            for (size_t j = i; j < i + length; ++j) {
                if ((a[j] ^ b[j]) & 0xffffffu) {
                    if (++count > limit)
                        return count;
                }
            }
        }
        return count;
    }

    void savePng(const std::vector<uint32_t>& frame, const char* path) const;

private:
    Display* m_display = nullptr;
    Window m_root = 0;
    Region m_region;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm {};
};

void putBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xff));
}

void putChunk(std::string& out, const char* type, const std::string& data)
{
    putBigEndian(out, uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    putBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

void Screen::savePng(const std::vector<uint32_t>& frame, const char* path) const
{
    std::string raw;
    raw.reserve(size_t(m_region.height) * (size_t(m_region.width) * 3 + 1));
    for (int row = 0; row < m_region.height; ++row) {
        raw.push_back('\0');
        for (int column = 0; column < m_region.width; ++column) {
            const uint32_t pixel = frame[size_t(row) * size_t(m_region.width) + size_t(column)];
            raw.push_back(char((pixel >> 16) & 0xff));
            raw.push_back(char((pixel >> 8) & 0xff));
            raw.push_back(char(pixel & 0xff));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 6)
        != Z_OK)
        fail("compressing the picture failed");
    packed.resize(packedSize);

    std::string header;
    putBigEndian(header, uint32_t(m_region.width));
    putBigEndian(header, uint32_t(m_region.height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", std::string());
    FILE* file = std::fopen(path, "wb");
    if (!file || std::fwrite(png.data(), 1, png.size(), file) != png.size() || std::fclose(file) != 0)
        fail(std::string("cannot write ") + path);
}

// --- Keys ------------------------------------------------------------------------------------------

struct KeyStroke {
    std::vector<KeyCode> modifiers;
    KeyCode key = 0;
};

KeyStroke parseKey(Display* display, const std::string& text)
{
    KeyStroke stroke;
    std::string rest = text;
    const struct {
        const char* prefix;
        const char* keysym;
    } modifiers[] = { { "ctrl+", "Control_L" }, { "shift+", "Shift_L" }, { "alt+", "Alt_L" } };
    for (bool found = true; found;) {
        found = false;
        for (const auto& modifier : modifiers) {
            const size_t length = std::strlen(modifier.prefix);
            if (rest.size() > length && rest.compare(0, length, modifier.prefix) == 0) {
                stroke.modifiers.push_back(XKeysymToKeycode(display, XStringToKeysym(modifier.keysym)));
                rest = rest.substr(length);
                found = true;
            }
        }
    }
    const KeySym keysym = XStringToKeysym(rest.c_str());
    if (keysym == NoSymbol)
        fail("unknown key: " + text);
    stroke.key = XKeysymToKeycode(display, keysym);
    if (stroke.key == 0)
        fail("the keyboard has no key for " + text);
    return stroke;
}

// Sends the press and release at once; returns the time the press left for the server.
double type(Display* display, const KeyStroke& stroke)
{
    for (KeyCode modifier : stroke.modifiers)
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    const double sent = now();
    XTestFakeKeyEvent(display, stroke.key, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.key, False, CurrentTime);
    for (auto it = stroke.modifiers.rbegin(); it != stroke.modifiers.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
    return sent;
}

// --- Waiting for the screen to settle ---------------------------------------------------------------

struct Settled {
    bool settled = false;
    double changedAt = 0; // the last change by more than the threshold
};

// Reads frames until none differed by more than `threshold` pixels from a kept frame for `stable`
// seconds. The kept frame is replaced by any frame that does, so slow fades count as change too.
Settled waitUntilStill(Screen& screen, double stable, double timeout, size_t threshold, double start,
    std::vector<uint32_t>* last = nullptr, const std::function<bool()>* stillRunning = nullptr)
{
    std::vector<uint32_t> kept;
    std::vector<uint32_t> frame;
    Settled result;
    result.changedAt = screen.grab(kept);
    const double deadline = start + timeout;
    while (true) {
        const double at = screen.grab(frame);
        if (Screen::difference(frame, kept, threshold) > threshold) {
            kept.swap(frame);
            result.changedAt = at;
        }
        if (at - result.changedAt >= stable) {
            result.settled = true;
            break;
        }
        if (at > deadline)
            break;
        if (stillRunning && !(*stillRunning)())
            break;
        sleepSeconds(0.004);
    }
    if (last)
        last->swap(kept);
    return result;
}

// --- Commands ---------------------------------------------------------------------------------------

struct Options {
    std::vector<std::string> positional;
    std::vector<std::string> command;
    double timeout = 60;
    double stable = 2;
    double base = 0.6;
    double gap = 0.15;
    double settle = 0.5;
    size_t threshold = 200;
    int count = 16;
    std::string log;
    std::string prepare;
    std::optional<Region> region;
};

double number(const std::string& text, const char* what)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end || value < 0)
        fail(std::string("not a number for ") + what + ": " + text);
    return value;
}

Options parseOptions(int argc, char** argv, int first)
{
    Options options;
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        } else if (argument == "--timeout") {
            options.timeout = number(value(), "--timeout");
        } else if (argument == "--stable") {
            options.stable = number(value(), "--stable");
        } else if (argument == "--base") {
            options.base = number(value(), "--base");
        } else if (argument == "--gap") {
            options.gap = number(value(), "--gap");
        } else if (argument == "--settle") {
            options.settle = number(value(), "--settle");
        } else if (argument == "--threshold") {
            options.threshold = size_t(number(value(), "--threshold"));
        } else if (argument == "--count") {
            options.count = std::max(1, int(number(value(), "--count")));
        } else if (argument == "--log") {
            options.log = value();
        } else if (argument == "--prepare") {
            options.prepare = value();
        } else if (argument == "--region") {
            Region region;
            if (std::sscanf(value().c_str(), "%d,%d,%d,%d", &region.x, &region.y, &region.width, &region.height) != 4
                || region.width <= 0 || region.height <= 0)
                fail("--region takes X,Y,WIDTH,HEIGHT");
            options.region = region;
        } else {
            options.positional.push_back(argument);
        }
    }
    return options;
}

int launch(const Options& options)
{
    if (options.command.empty())
        fail("launch needs a command after --");
    Screen screen;
    std::vector<uint32_t> before;
    screen.grab(before);

    const double start = now();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        setsid();
        if (!options.log.empty()) {
            const int fd = open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
                close(fd);
            }
        }
        std::vector<char*> arguments;
        for (const std::string& argument : options.command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        std::perror("exec");
        _exit(127);
    }

    bool alive = true;
    const auto running = [&] {
        int status = 0;
        if (alive && waitpid(pid, &status, WNOHANG) == pid)
            alive = false;
        return alive;
    };
    // The first change: the window's first pixels.
    std::vector<uint32_t> frame;
    double windowAt = -1;
    while (running() && now() - start < options.timeout) {
        const double at = screen.grab(frame);
        if (Screen::difference(frame, before, options.threshold) > options.threshold) {
            windowAt = at;
            break;
        }
        sleepSeconds(0.003);
    }
    if (windowAt < 0) {
        std::printf("pid=%d window_s=-1 complete_s=-1\n", int(pid));
        std::fprintf(stderr, "lernwick-screen-timer: %s\n", alive ? "nothing showed in time" : "the program ended");
        return 1;
    }
    const std::function<bool()> stillRunning = running;
    const Settled settled
        = waitUntilStill(screen, options.stable, options.timeout, options.threshold, start, nullptr, &stillRunning);
    std::printf("pid=%d window_s=%.3f complete_s=%.3f\n", int(pid), windowAt - start,
        settled.settled ? settled.changedAt - start : -1.0);
    std::fflush(stdout);
    if (!alive)
        std::fprintf(stderr, "lernwick-screen-timer: the program ended\n");
    return settled.settled && alive ? 0 : 1;
}

int keys(const Options& options)
{
    if (options.positional.size() != 1)
        fail("keys needs one key");
    Screen screen(options.region);
    const KeyStroke stroke = parseKey(screen.display(), options.positional[0]);
    std::optional<KeyStroke> preparation;
    if (!options.prepare.empty())
        preparation = parseKey(screen.display(), options.prepare);

    std::vector<double> latencies;
    std::vector<uint32_t> frame;
    for (int press = 1; press <= options.count; ++press) {
        if (preparation) {
            type(screen.display(), *preparation);
            waitUntilStill(screen, options.settle, options.timeout, options.threshold, now());
        }
        // Every frame seen in the base time: a blinking caret shows in two of them.
        std::vector<std::vector<uint32_t>> seen;
        const double learnUntil = now() + options.base;
        while (now() < learnUntil) {
            screen.grab(frame);
            const bool known = std::any_of(seen.begin(), seen.end(),
                [&](const std::vector<uint32_t>& earlier) { return Screen::difference(frame, earlier, 0) == 0; });
            if (!known) {
                if (seen.size() >= 8)
                    seen.erase(seen.begin());
                seen.push_back(frame);
            }
            sleepSeconds(0.004);
        }
        const double sent = type(screen.display(), stroke);
        double shownAt = -1;
        while (now() - sent < options.timeout) {
            const double at = screen.grab(frame);
            const bool isNew = std::all_of(seen.begin(), seen.end(),
                [&](const std::vector<uint32_t>& earlier) { return Screen::difference(frame, earlier, 0) > 0; });
            if (isNew) {
                shownAt = at;
                break;
            }
        }
        if (shownAt < 0) {
            std::printf("press %d timeout\n", press);
        } else {
            latencies.push_back((shownAt - sent) * 1000);
            std::printf("press %d %.2f ms\n", press, latencies.back());
        }
        std::fflush(stdout);
        sleepSeconds(options.gap);
    }
    if (latencies.empty()) {
        std::printf("median_ms=-1 presses=0\n");
        return 1;
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("median_ms=%.2f presses=%zu\n", median, n);
    return int(n) == options.count ? 0 : 1;
}

int press(const Options& options)
{
    Display* display = openDisplay();
    for (const std::string& key : options.positional) {
        type(display, parseKey(display, key));
        // Each key is handled before the next arrives, as when a person types them.
        sleepSeconds(options.gap);
    }
    XCloseDisplay(display);
    return 0;
}

int settle(const Options& options)
{
    Screen screen(options.region);
    const double start = now();
    const Settled settled = waitUntilStill(screen, options.stable, options.timeout, options.threshold, start);
    std::printf("settle_s=%.3f\n", settled.settled ? settled.changedAt - start : -1.0);
    return settled.settled ? 0 : 1;
}

int move(const Options& options)
{
    if (options.positional.size() != 2)
        fail("move needs X and Y");
    Display* display = openDisplay();
    XTestFakeMotionEvent(display, -1, int(number(options.positional[0], "X")), int(number(options.positional[1], "Y")),
        CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int shot(const Options& options)
{
    if (options.positional.size() != 1)
        fail("shot needs a file name");
    Screen screen(options.region);
    std::vector<uint32_t> frame;
    screen.grab(frame);
    screen.savePng(frame, options.positional[0].c_str());
    return 0;
}

int windows(const Options&)
{
    Display* display = openDisplay();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Region> shown;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.c_class == InputOutput && attributes.width > 1 && attributes.height > 1)
                shown.push_back({ attributes.x, attributes.y, attributes.width, attributes.height });
        }
        XFree(children);
    }
    XCloseDisplay(display);
    std::stable_sort(shown.begin(), shown.end(),
        [](const Region& a, const Region& b) { return a.width * a.height > b.width * b.height; });
    for (const Region& region : shown)
        std::printf("%d %d %d %d\n", region.x, region.y, region.width, region.height);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s launch|keys|press|settle|move|shot|windows ... (see the top of ScreenTimer.cpp)\n", argv[0]);
        return 2;
    }
    // A launched program must not die with this one's terminal group.
    signal(SIGHUP, SIG_IGN);
    const std::string command = argv[1];
    const Options options = parseOptions(argc, argv, 2);
    const struct {
        const char* name;
        int (*run)(const Options&);
    } commands[] = { { "launch", launch }, { "keys", keys }, { "press", press }, { "settle", settle },
        { "move", move }, { "shot", shot }, { "windows", windows } };
    for (const auto& entry : commands) {
        if (command == entry.name)
            return entry.run(options);
    }
    fail("unknown command: " + command);
}
