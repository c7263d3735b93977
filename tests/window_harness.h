// Runs house-viewer the way a user does, in a real X window on a private Xvfb server,
// and looks at what it shows and prints.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// Whether this build runs under AddressSanitizer, where freed memory waits in quarantine
// instead of being reused, so resident memory cannot tell a leak.
#ifdef HOUSE_SANITIZE
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// Xlib stays out of this header: its macros (None, Bool, Status) break GoogleTest.
struct _XDisplay;
using WindowId = unsigned long;  // an X window id

// Polls the condition every millisecond until it holds or the time is up; says whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A child process whose stdout and stderr go to files. It is killed when this object
// goes, and also when the test process dies, so that nothing is left running.
class ChildProcess {
public:
    // Starts argv[0] (searched on PATH) with DISPLAY set to display, or unset if empty;
    // extraEnv entries are "NAME=value".
    ChildProcess(const std::vector<std::string>& argv, const std::string& display,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string stdoutText() const;
    std::string stderrText() const;
    size_t stdoutSize() const;
    // Resident memory from /proc, in KiB; 0 once the process is gone.
    long residentKiB() const;
    // Waits for the process to end; returns its wait status, or -1 if it is still running.
    int waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // For a caller that reaped the process itself (to read its resource usage).
    void markReaped(int status) { status_ = status; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Xvfb on a display number it picks itself (-displayfd), with a 24-bit screen for GLX.
class PrivateXServer {
public:
    explicit PrivateXServer(int screenWidth = 2048, int screenHeight = 1536);
    const std::string& display() const { return display_; }

private:
    std::string display_;
    std::unique_ptr<ChildProcess> process_;
};

// An RGB picture of a window, row 0 at the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// A client connection to the private server, for finding, moving, resizing,
// exposing, capturing and closing the viewer's window.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The mapped top-level window with exactly this title, or 0 if there is none yet.
    WindowId findWindow(const std::string& title);
    // Waits for such a window; 0 if none appears in time.
    WindowId waitForWindow(const std::string& title, std::chrono::milliseconds timeout);

    // The window's width and height, or (0, 0) if it cannot be read.
    std::pair<int, int> size(WindowId w);
    void moveTo(WindowId w, int x, int y);
    void resize(WindowId w, int width, int height);
    // Waits until the window has this position and size.
    bool waitForGeometry(WindowId w, int x, int y, int width, int height,
                         std::chrono::milliseconds timeout);
    // Sends an Expose for the whole window, as the window system does when it is uncovered.
    void expose(WindowId w);
    // Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
    void requestClose(WindowId w);
    // What the window shows now; an empty picture if it cannot be read.
    Picture capture(WindowId w);

private:
    _XDisplay* display_ = nullptr;
};

// The bytes of one redraw's six reports, as the built-in view prints them.
const std::string& reportSetText();

// What stdout holds after that many redraws: the set, that many times over.
std::string reportSetsText(int sets);

// A private X server with house-viewer's window on it, moved fully on screen, and a
// client connection to look at it.
class ViewerSession {
public:
    ViewerSession() = default;
    // Starts the command (house-viewer itself unless given) and waits for its window;
    // returns what went wrong, or an empty string.
    std::string start(std::vector<std::string> command = {},
                      const std::vector<std::string>& extraEnv = {},
                      std::chrono::milliseconds timeout = 10s,
                      const std::string& title = "Vistas de la CASA");
    // Whole sets of reports on stdout so far, counted by size: the output is checked to
    // be nothing but whole sets where it matters.
    int reportSets() const;
    // Forces a redraw and waits until its reports are out.
    bool redraw(std::chrono::milliseconds timeout = 10s);
    // Waits until stdout has not grown for 300 ms: every pending redraw is done.
    void waitForQuiet();

    // The bytes of one redraw's reports: the built-in view's unless the command shows
    // another view.
    std::string setText = reportSetText();
    PrivateXServer server;
    XClient client{server.display()};
    std::unique_ptr<ChildProcess> viewer;
    WindowId window = 0;
};
