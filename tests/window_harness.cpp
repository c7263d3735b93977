/*
 * Runs programs on a private X server and observes them from outside, through files, /proc and the
 * X protocol. ChildProcess sends a program's output to a temporary directory; PrivateXServer uses
 * it to run Xvfb and learns the display number through a pipe; XClient connects to that display.
 * ViewerSession joins the three: it launches the viewer, finds its window and counts redraws by
 * the size of its stdout. Its start must succeed before its other methods are used, since they
 * rely on the viewer and window set there.
 */
#include "window_harness.h"

#include "expected_reports.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout, and once more after the last sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TempDir::TempDir()
{
    // mkdtemp overwrites the six X's in place, so they must end the name and the string must be
    // writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "house-viewer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error_code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

std::string readFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In the child, between fork and exec: tie its life to the parent's, set up its
// standard streams and environment, and run it. Never returns.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const std::string& display,
                            const std::vector<std::string>& extraEnv, const std::string& dir,
                            pid_t parent)
{
    // The signal is tied to the thread that forked, so a ChildProcess created on a short-lived
    // thread is killed when that thread ends. The setting survives the exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal will come; the changed parent pid
    // reveals that.
    if (getppid() != parent) {
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    int in = open("/dev/null", O_RDONLY);
    int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) {
        _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (display.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", display.c_str(), 1);
    }
    // Applied after DISPLAY, so an entry naming DISPLAY wins. putenv keeps the pointer instead of
    // copying, which works because the strings stay in place until the exec.
    for (const std::string& entry : extraEnv) {
        putenv(const_cast<char*>(entry.c_str()));
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when the exec failed; the parent then sees exit code 127.
    _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& display,
                           const std::vector<std::string>& extraEnv)
{
    // Writes out pending stdio data so that the child does not start with a copy of it.
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Must not return, or the child would carry on as a second test process and remove the
        // shared directory.
        execChild(argv, display, extraEnv, dir_.path(), parent);
    }
}

ChildProcess::~ChildProcess()
{
    // Ask first, so that Xvfb removes its socket and lock file; then insist.
    if (running()) {
        kill(pid_, SIGTERM);
        // The reaping, here or by the blocking waitpid below, comes before dir_ is destroyed, so
        // the child has ended when its output files are removed.
        if (waitForExit(5s) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
}

std::string ChildProcess::stdoutText() const
{
    return readFile(dir_.path() + "/stdout");
}

std::string ChildProcess::stderrText() const
{
    return readFile(dir_.path() + "/stderr");
}

size_t ChildProcess::stdoutSize() const
{
    // Before the child has created the file, the size counts as 0.
    std::error_code error;
    auto size = std::filesystem::file_size(dir_.path() + "/stdout", error);
    return error ? 0 : static_cast<size_t>(size);
}

long ChildProcess::residentKiB() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The number starts after the six characters of the label; stol skips the blanks and
            // stops at the unit, so "VmRSS:   5120 kB" gives 5120. A process that has ended but is
            // not yet reaped has no such line and falls through to 0.
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

bool ChildProcess::running()
{
    // -1 means not yet reaped. Once a status is stored the pid may be reused by the system, so it
    // must not be waited for or signalled again.
    if (status_ != -1) {
        return false;
    }
    int status = 0;
    // A child reaped elsewhere makes waitpid fail, which reads as still running; that is why such
    // a caller must call markReaped.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

int ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    waitUntil([this] { return !running(); }, timeout);
    // This is the raw wait status: exit code 127 appears as 127 * 256 = 32512, so decode it with
    // WIFEXITED and WEXITSTATUS.
    return status_;
}

PrivateXServer::PrivateXServer(int screenWidth, int screenHeight)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Xvfb inherits just the write end, which has to stay open across the exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen =
        std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    // -noreset: the server must not start over when a test's last client disconnects.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"},
        "");
    // With our copy closed, the pipe reports end of file if Xvfb dies, and the loop below ends at
    // once instead of waiting out its timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // Reads up to the newline, so "99\n" gives ":99". The 20 seconds apply to each character, not
    // to the whole number.
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start: " + process_->stderrText());
    }
    display_ = ":" + number;
}

namespace {

// Xlib's default handler ends the process on any protocol error; a test wants to see
// the failure instead (a capture of a window that has just gone, say).
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores this value. The failed call itself then returns zero or null, which the methods
    // below test for.
    return 0;
}

}  // namespace

XClient::XClient(const std::string& display)
{
    // The handler is process-wide and covers every connection. It does not cover a lost
    // connection, which Xlib still treats as fatal, so the server must outlive this client.
    XSetErrorHandler(ignoreXError);
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
}

XClient::~XClient()
{
    XCloseDisplay(display_);
}

WindowId XClient::findWindow(const std::string& title)
{
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    // Looks at direct children of the root, which is where a top-level window stays when no window
    // manager reparents it.
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
            // The title can be set before the window is mapped, so the map state is checked too.
            if (title == name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

WindowId XClient::waitForWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    Window w = 0;
    waitUntil([&] { return (w = findWindow(title)) != 0; }, timeout);
    return w;
}

std::pair<int, int> XClient::size(WindowId w)
{
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, w, &a) == 0) {
        return {0, 0};
    }
    return {a.width, a.height};
}

void XClient::moveTo(WindowId w, int x, int y)
{
    XMoveWindow(display_, w, x, y);
    // Waits until the server has processed the request; the window's owner may still have the
    // resulting events to handle.
    XSync(display_, False);
}

void XClient::resize(WindowId w, int width, int height)
{
    XResizeWindow(display_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

bool XClient::waitForGeometry(WindowId w, int x, int y, int width, int height,
                              std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            XWindowAttributes a;
            return XGetWindowAttributes(display_, w, &a) != 0 && a.x == x && a.y == y &&
                   a.width == width && a.height == height;
        },
        timeout);
}

void XClient::expose(WindowId w)
{
    // Zero width and height mean up to the window's edges, and True asks for the Expose event.
    XClearArea(display_, w, 0, 0, 0, 0, True);
    XSync(display_, False);
}

void XClient::requestClose(WindowId w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Xlib carries format 32 data in longs, even where a long has 64 bits.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &event);
    XSync(display_, False);
}

Picture XClient::capture(WindowId w)
{
    Picture picture;
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, w, &a) == 0) {
        return picture;
    }
    // Fails if part of the window lies off screen, which is why ViewerSession::start moves it to
    // (0, 0) first.
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return picture;
    }
    // Each channel's mask tells where it sits in a pixel; scale it to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // For mask 0xFF00 and pixel 0x12AB34 the shift is 8 and the mask becomes 0xFF, giving
        // 0xAB. A 5-bit channel at 31 becomes 31 * 255 / 31 = 255. A zero mask gives 0 without
        // looping or dividing by zero.
        unsigned shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint32_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    picture.width = a.width;
    picture.height = a.height;
    picture.rgb.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            picture.rgb[static_cast<size_t>(y) * a.width + x] =
                channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

const std::string& reportSetText()
{
    static const std::string text = reportsText(HOUSE_KIND3);
    return text;
}

std::string reportSetsText(int sets)
{
    std::string text;
    for (int i = 0; i < sets; ++i) {
        text += reportSetText();
    }
    return text;
}

std::string ViewerSession::start(std::vector<std::string> command,
                                 const std::vector<std::string>& extraEnv,
                                 std::chrono::milliseconds timeout, const std::string& title)
{
    if (command.empty()) {
        command = {HOUSE_VIEWER_PATH};
    }
    // On a second start the new process is launched first, then the assignment ends the old one,
    // before the window search begins.
    viewer = std::make_unique<ChildProcess>(command, server.display(), extraEnv);
    window = client.waitForWindow(title, timeout);
    if (window == 0) {
        return "no window titled \"" + title + "\"; stderr: " + viewer->stderrText();
    }
    // With no window manager GLUT's window sits at (-1, -1), one pixel off screen.
    auto [width, height] = client.size(window);
    client.moveTo(window, 0, 0);
    // Each of the two waits gets the full timeout, so start can take about twice that long.
    if (!client.waitForGeometry(window, 0, 0, width, height, timeout)) {
        return "the window did not move on screen";
    }
    return "";
}

int ViewerSession::reportSets() const
{
    // The division drops a set that is only partly written. setText must not be empty and must
    // match the view shown, or the count is meaningless.
    return static_cast<int>(viewer->stdoutSize() / setText.size());
}

bool ViewerSession::redraw(std::chrono::milliseconds timeout)
{
    // Counted before the Expose, or a quick redraw could be missed. A redraw already pending also
    // satisfies the wait, so call waitForQuiet first when the exact count matters.
    int before = reportSets();
    client.expose(window);
    return waitUntil([&] { return reportSets() > before; }, timeout);
}

void ViewerSession::waitForQuiet()
{
    size_t last = viewer->stdoutSize();
    auto quietSince = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            size_t now = viewer->stdoutSize();
            // Any growth restarts the 300 ms. After 10 s the wait ends without telling the caller,
            // even if output is still growing.
            if (now != last) {
                last = now;
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > 300ms;
        },
        10s);
}
