// Drives and times windows as a person meets them, from outside the program, with X events only (no
// hook in the program): XTest presses keys and buttons, _NET_WM_PING and the window's pixels tell when
// it has answered. Points are in the window's own pixels, from its top-left corner.
//   xwait start TITLE -- PROGRAM [ARGS...]
//       starts PROGRAM, prints the milliseconds until a window titled TITLE is mapped and painted (a
//       pixel at its centre is no longer the unpainted black), and beside it the processor time the
//       program had used by then (all its threads, ms); then ends the program.
//   xwait wait TITLE SECONDS
//       waits for a window titled TITLE to be mapped, showing something at its centre and answering;
//       prints the milliseconds and its pid. (A window that fills itself from a statement as it opens
//       may answer before its first paint: a step to wait for, not a figure.)
//   xwait ping TITLE [SECONDS]
//       sends _NET_WM_PING to the window titled TITLE (waiting up to SECONDS, 10, for it to appear) and
//       prints the milliseconds until the program's answer comes back: its event loop took the event.
//   xwait answers TITLE SECONDS
//       pings the window again and again for SECONDS and prints the longest wait for an answer: how long
//       the window did not answer while it worked.
//   xwait click TITLE X Y [TIMES]
//       clicks at X,Y of the window (TIMES in a row: 2 for a double click); prints the milliseconds
//       from the button's release to the answer.
//   xwait type TITLE TEXT...
//       gives the window the keyboard and types each TEXT in turn ({Return}, {BackSpace}: that key;
//       {Control_L+a}: A with Control held); prints the milliseconds from the last key to the answer.
//   xwait keystroke TITLE X Y TEXT
//       clicks at X,Y (a box to type in), waits for the answer, then presses one key (TEXT, as for type)
//       and prints the milliseconds from the key until the window has answered and shows something new.
//   xwait load TITLE X Y SECONDS
//       clicks at X,Y and waits (up to SECONDS) for a new window of the same program to be mapped and
//       painted (the box that says the work is done), pinging TITLE all the while; prints the
//       milliseconds from the click to that window, the longest wait for an answer meanwhile, and the
//       program's resident memory then (VmRSS, KiB) and the processor time it used meanwhile (ms);
//       then presses Return on the new window and waits for it to go. With XWAIT_SHOT=FILE, a picture
//       of the screen goes to FILE first (ImageMagick's import), to see what was shown.
// Needs DISPLAY and no window manager (bench/run.sh starts Xvfb). Exit 1 when a window never shows or
// never answers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A ping; the answer is the same client message sent back to the root window.
unsigned long sendPing(Display* d, Window w)
{
    static unsigned long serial = 1;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "_NET_WM_PING", False));
    e.xclient.data.l[1] = long(++serial);
    e.xclient.data.l[2] = long(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    return serial;
}

// Whether the answer to ping `serial` has come; the answers to other pings are kept for their turn.
bool answered(Display* d, unsigned long serial)
{
    static std::set<unsigned long> answers;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
    while (XPending(d)) {
        XEvent r;
        XNextEvent(d, &r);
        if (r.type == ClientMessage && r.xclient.message_type == protocols &&
            Atom(r.xclient.data.l[0]) == pingAtom)
            answers.insert((unsigned long)r.xclient.data.l[1]);
    }
    return answers.erase(serial) > 0;
}

// One ping: the milliseconds to its answer, -1 when none came in time.
double ping(Display* d, Window w, double timeoutMs)
{
    const Clock::time_point start = Clock::now();
    const unsigned long serial = sendPing(d, w);
    while (msSince(start) < timeoutMs) {
        if (answered(d, serial))
            return msSince(start);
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

// Resident memory of the process now (VmRSS), KiB; -1 when it is gone.
long rssKiB(long pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

// A window a person works in: a tooltip or a menu that pops up under the pointer is not.
bool isWorkWindow(Display* d, Window w)
{
    const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom normal = XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool work = true;
    if (XGetWindowProperty(d, w, typeAtom, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const Atom* types = reinterpret_cast<Atom*>(data);
        work = count == 0;
        for (unsigned long i = 0; i < count && !work; ++i)
            work = types[i] == normal || types[i] == dialog;
        XFree(data);
    }
    return work;
}

std::set<Window> viewableWindows(Display* d)
{
    Window root = DefaultRootWindow(d), parent = None, *children = nullptr;
    unsigned int n = 0;
    std::set<Window> found;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found.insert(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

// A work window of process `pid` that was not among `before` and is mapped; or None. (Whether it is
// painted the pixels cannot tell: a window mapped over another shows the other until it draws.)
Window newWindow(Display* d, const std::set<Window>& before, long pid)
{
    for (Window w : viewableWindows(d))
        if (!before.count(w) && pidOf(d, w) == pid && isWorkWindow(d, w))
            return w;
    return None;
}

// Without a window manager nobody hands out the keyboard: the window is given it, as a click would.
void giveKeyboard(Display* d, Window w)
{
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
}

// `times` clicks in a row: two select a word, as a double click does.
void click(Display* d, Window w, int x, int y, int times = 1)
{
    int rootX = 0, rootY = 0;
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    XSync(d, False);
    // The program sees the pointer arrive before the button, as it would from a hand.
    usleep(20000);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    XSync(d, False);
}

// A key, with the keys held down while it is pressed (Control for Control+A); the last is the key.
using Chord = std::vector<KeySym>;

// One key down and up, its modifiers held around it; Shift held too for a character on the key's
// second level (capitals, '#').
bool pressKey(Display* d, const Chord& chord)
{
    const KeySym sym = chord.back();
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0)
        return false;
    std::vector<KeyCode> held;
    for (size_t i = 0; i + 1 < chord.size(); ++i)
        held.push_back(XKeysymToKeycode(d, chord[i]));
    if (XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym)
        held.push_back(XKeysymToKeycode(d, XK_Shift_L));
    for (KeyCode k : held)
        XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    for (auto k = held.rbegin(); k != held.rend(); ++k)
        XTestFakeKeyEvent(d, *k, False, CurrentTime);
    XSync(d, False);
    return true;
}

// The keys of one TEXT argument: "{Name}" is the key of that name ("{Control_L+a}": with Control held),
// anything else its characters (printable ASCII: their key symbols are their codes).
bool keysOf(const std::string& text, std::vector<Chord>* keys)
{
    if (text.size() > 2 && text.front() == '{' && text.back() == '}') {
        Chord chord;
        std::string names = text.substr(1, text.size() - 2);
        size_t from = 0;
        while (true) {
            const size_t plus = names.find('+', from + 1);
            const std::string name = names.substr(from, plus == std::string::npos ? plus : plus - from);
            const KeySym sym =
                name.size() == 1 ? KeySym((unsigned char)name[0]) : XStringToKeysym(name.c_str());
            if (sym == NoSymbol)
                return false;
            chord.push_back(sym);
            if (plus == std::string::npos)
                break;
            from = plus + 1;
        }
        keys->push_back(chord);
        return true;
    }
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
        keys->push_back({KeySym(c)});
    }
    return true;
}

// The window's pixels, to tell when it shows something new.
std::string pixels(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::string data(image->data, size_t(image->bytes_per_line) * size_t(image->height));
    XDestroyImage(image);
    return data;
}

int usage()
{
    std::fputs("usage: xwait start TITLE -- PROGRAM [ARGS...] | xwait wait TITLE SECONDS |"
               " xwait ping TITLE [SECONDS] | xwait answers TITLE SECONDS | xwait click TITLE X Y |"
               " xwait type TITLE TEXT... | xwait keystroke TITLE X Y TEXT | xwait load TITLE X Y SECONDS\n",
               stderr);
    return 2;
}

int noWindow(const std::string& title)
{
    std::fprintf(stderr, "xwait: no window \"%s\"\n", title.c_str());
    return 1;
}

int noAnswer(const std::string& title)
{
    std::fprintf(stderr, "xwait: \"%s\" does not answer\n", title.c_str());
    return 1;
}

// How long a window may take to answer a single event before the run counts as failed.
constexpr double kAnswerMs = 60000;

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
    // Qt sends the answers to pings to the root window for the clients watching its structure (not its
    // children's): that mask, or no answer ever arrives.
    XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask);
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
    if (mode == "wait") {
        if (argc < 4)
            return usage();
        const Clock::time_point start = Clock::now();
        const Window w = waitForWindow(d, title, std::atof(argv[3]), true);
        if (w == None)
            return noWindow(title);
        // A window mapped over another shows the other's pixels until it draws; once it answers it has
        // at least taken the event that shows it.
        if (ping(d, w, kAnswerMs) < 0)
            return noAnswer(title);
        std::printf("%.1f %ld\n", msSince(start), pidOf(d, w));
        return 0;
    }
    if (mode == "ping" || mode == "answers") {
        const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
        const Window w = waitForWindow(d, title, mode == "ping" ? seconds : 10, false);
        if (w == None)
            return noWindow(title);
        if (mode == "ping") {
            const double ms = ping(d, w, seconds * 1000);
            if (ms < 0)
                return noAnswer(title);
            std::printf("%.1f\n", ms);
            return 0;
        }
        const Clock::time_point start = Clock::now();
        double longest = 0;
        while (msSince(start) < seconds * 1000) {
            const double ms = ping(d, w, seconds * 1000);
            if (ms < 0)
                return noAnswer(title);
            longest = ms > longest ? ms : longest;
            usleep(2000);
        }
        std::printf("%.1f\n", longest);
        return 0;
    }

    // The rest act on a window that is already there.
    const Window w = waitForWindow(d, title, 10, true);
    if (w == None)
        return noWindow(title);
    if (mode == "click" || mode == "keystroke" || mode == "load") {
        if (argc < (mode == "click" ? 5 : 6))
            return usage();
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        if (mode == "load") {
            const double seconds = std::atof(argv[5]);
            const long pid = pidOf(d, w);
            const std::set<Window> before = viewableWindows(d);
            const double cpuBefore = cpuMs(pid_t(pid));
            click(d, w, x, y);
            const Clock::time_point start = Clock::now();
            // Pinged every 10 ms (one ping out at a time): the longest wait is the longest the window
            // did not answer, to within that.
            double longest = 0;
            Clock::time_point sent = Clock::now();
            unsigned long serial = sendPing(d, w);
            bool waiting = true;
            Window box = None;
            while (box == None) {
                if (msSince(start) > seconds * 1000) {
                    std::fprintf(stderr, "xwait: no new window after %.0f s\n", seconds);
                    return 1;
                }
                if (waiting && answered(d, serial)) {
                    waiting = false;
                    longest = std::max(longest, msSince(sent));
                } else if (!waiting && msSince(sent) >= 10) {
                    sent = Clock::now();
                    serial = sendPing(d, w);
                    waiting = true;
                }
                box = newWindow(d, before, pid);
                if (box == None)
                    usleep(1000);
            }
            // Mapped; once it answers it has taken the event that shows it, and a box, with nothing to
            // fetch, draws as it takes it (the pictures of SHOTS=DIR bench/run.sh show it drawn).
            const unsigned long boxSerial = sendPing(d, box);
            while (!answered(d, boxSerial)) {
                if (msSince(start) > seconds * 1000)
                    return noAnswer(titleOf(d, box));
                if (waiting && answered(d, serial)) {
                    waiting = false;
                    longest = std::max(longest, msSince(sent));
                }
                usleep(200);
            }
            const double ms = msSince(start);
            const long rss = rssKiB(pid);
            const double cpu = cpuMs(pid_t(pid)) - cpuBefore;
            if (waiting)
                longest = std::max(longest, msSince(sent));
            std::fprintf(stderr, "xwait: \"%s\" shown\n", titleOf(d, box).c_str());
            std::printf("%.1f %.1f %ld %.1f\n", ms, longest, rss, cpu);
            std::fflush(stdout);
            if (const char* shot = std::getenv("XWAIT_SHOT")) {
                const std::string command = "import -window root '" + std::string(shot) + "'";
                if (std::system(command.c_str()) != 0)
                    std::fprintf(stderr, "xwait: no picture in %s\n", shot);
            }
            // The box's default button takes it away.
            giveKeyboard(d, box);
            pressKey(d, {XK_Return});
            const Clock::time_point closing = Clock::now();
            while (viewableWindows(d).count(box)) {
                if (msSince(closing) > kAnswerMs)
                    return noAnswer(titleOf(d, box));
                usleep(2000);
            }
            return 0;
        }
        click(d, w, x, y, mode == "click" && argc > 5 ? std::atoi(argv[5]) : 1);
        const Clock::time_point start = Clock::now();
        if (ping(d, w, kAnswerMs) < 0)
            return noAnswer(title);
        if (mode == "click") {
            std::printf("%.1f\n", msSince(start));
            return 0;
        }
        std::vector<Chord> keys;
        if (!keysOf(argv[5], &keys) || keys.size() != 1)
            return usage();
        // The click's own drawing (the caret, the box's frame) is done before the key is pressed.
        usleep(100000);
        ping(d, w, kAnswerMs);
        const std::string shown = pixels(d, w);
        const Clock::time_point key = Clock::now();
        pressKey(d, keys.front());
        if (ping(d, w, kAnswerMs) < 0)
            return noAnswer(title);
        while (pixels(d, w) == shown) {
            if (msSince(key) > kAnswerMs)
                return noAnswer(title);
            usleep(500);
        }
        std::printf("%.1f\n", msSince(key));
        return 0;
    }
    if (mode == "type") {
        std::vector<Chord> keys;
        for (int i = 3; i < argc; ++i)
            if (!keysOf(argv[i], &keys))
                return usage();
        if (keys.empty())
            return usage();
        giveKeyboard(d, w);
        // Key by key, each answered before the next, as a person types: a key that opens or closes a
        // window must have done so before the next one goes.
        Clock::time_point last = Clock::now();
        for (const Chord& k : keys) {
            last = Clock::now();
            if (!pressKey(d, k))
                return usage();
            const unsigned long serial = sendPing(d, w);
            while (!answered(d, serial)) {
                // A key may close the window (Return on a log-in): gone is answered.
                if (!viewableWindows(d).count(w))
                    break;
                if (msSince(last) > kAnswerMs)
                    return noAnswer(title);
                usleep(200);
            }
            if (!viewableWindows(d).count(w))
                break;
        }
        std::printf("%.1f\n", msSince(last));
        return 0;
    }
    return usage();
}
