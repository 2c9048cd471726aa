// Times windows as a person meets them, from outside the program, with X events only (no hook in the
// program): what the window shows and whether it answers.
//   xwait start TITLE -- PROGRAM [ARGS...]
//       starts PROGRAM, prints the milliseconds until a window titled TITLE is mapped and painted (a
//       pixel at its centre is no longer the unpainted black), and beside it the processor time the
//       program had used by then (all its threads, ms); then ends the program.
//   xwait ping TITLE [SECONDS]
//       sends _NET_WM_PING to the window titled TITLE (waiting up to SECONDS, 10, for it to appear) and
//       prints the milliseconds until the program's answer comes back: its event loop took the event.
//   xwait answers TITLE SECONDS
//       pings the window again and again for SECONDS and prints the longest wait for an answer: how long
//       the window did not answer while it worked.
// Needs DISPLAY (bench/run.sh starts Xvfb). Exit 1 when the window never shows or never answers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string titleOf(Display* d, Window w)
{
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

long pidOf(Display* d, Window w)
{
    const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// A window may go between listing it and asking about it: not an error here.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The mapped top-level window with that title (of that process, when `pid` is not 0), or None. Qt puts
// its windows straight under the root when no window manager runs (Xvfb alone).
Window findWindow(Display* d, const std::string& title, long pid)
{
    Window root = DefaultRootWindow(d), parent = None, *children = nullptr;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return None;
    for (unsigned int i = 0; i < n && found == None; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            titleOf(d, children[i]) == title && (pid == 0 || pidOf(d, children[i]) == pid))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Something has been drawn: the centre of a freshly mapped window without a background is black until
// the program paints it (the windows measured here paint no black there).
bool painted(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width < 2 || a.height < 2)
        return false;
    XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return (pixel & 0xffffff) != 0;
}

Window waitForWindow(Display* d, const std::string& title, double seconds, bool mustBePainted, long pid = 0)
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < seconds * 1000) {
        const Window w = findWindow(d, title, pid);
        if (w != None && (!mustBePainted || painted(d, w)))
            return w;
        usleep(500);
    }
    return None;
}

// One ping; the answer is the same client message sent back to the root window.
double ping(Display* d, Window w, double timeoutMs)
{
    static unsigned long serial = 1;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(pingAtom);
    e.xclient.data.l[1] = long(++serial);
    e.xclient.data.l[2] = long(w);
    const Clock::time_point start = Clock::now();
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    while (msSince(start) < timeoutMs) {
        while (XPending(d)) {
            XEvent r;
            XNextEvent(d, &r);
            if (r.type == ClientMessage && r.xclient.message_type == protocols &&
                Atom(r.xclient.data.l[0]) == pingAtom && (unsigned long)r.xclient.data.l[1] == serial)
                return msSince(start);
        }
        usleep(200);
    }
    return -1;
}

// Processor time of every thread of the process so far, in ms, from the scheduler's own count (in
// nanoseconds; the clock ticks of /proc/PID/stat are 10 ms apart).
double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    double ns = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long run = 0;
            if (std::fscanf(f, "%llu", &run) == 1)
                ns += double(run);
            std::fclose(f);
        }
    }
    closedir(dir);
    return ns / 1e6;
}

int usage()
{
    std::fputs("usage: xwait start TITLE -- PROGRAM [ARGS...] | xwait ping TITLE [SECONDS] |"
               " xwait answers TITLE SECONDS\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    // A display busy with the previous run's program going away may refuse a connection for a moment.
    Display* d = nullptr;
    for (int attempt = 0; attempt < 50 && !d; ++attempt) {
        d = XOpenDisplay(nullptr);
        if (!d)
            usleep(20000);
    }
    if (!d) {
        std::fputs("xwait: no display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    // The answers to pings go to the root window, to the clients that watch its children.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    const std::string mode = argv[1], title = argv[2];

    if (mode == "start") {
        if (argc < 5 || std::strcmp(argv[3], "--") != 0)
            return usage();
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[4], argv + 4);
            _exit(127);
        }
        const Window w = waitForWindow(d, title, 30, true, child);
        const double ms = msSince(start);
        // Read as the window is found painted: what the program does afterwards is not its start.
        const double cpu = cpuMs(child);
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        if (w == None) {
            std::fprintf(stderr, "xwait: no window \"%s\"\n", title.c_str());
            return 1;
        }
        std::printf("%.1f %.1f\n", ms, cpu);
        return 0;
    }
    if (mode == "ping" || mode == "answers") {
        const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
        const Window w = waitForWindow(d, title, mode == "ping" ? seconds : 10, false);
        if (w == None) {
            std::fprintf(stderr, "xwait: no window \"%s\"\n", title.c_str());
            return 1;
        }
        if (mode == "ping") {
            const double ms = ping(d, w, seconds * 1000);
            if (ms < 0)
                return 1;
            std::printf("%.1f\n", ms);
            return 0;
        }
        const Clock::time_point start = Clock::now();
        double longest = 0;
        while (msSince(start) < seconds * 1000) {
            const double ms = ping(d, w, seconds * 1000);
            if (ms < 0)
                return 1;
            longest = ms > longest ? ms : longest;
            usleep(2000);
        }
        std::printf("%.1f\n", longest);
        return 0;
    }
    return usage();
}
