// The two messages a window manager sends to a client window, for the
// end-to-end tests that run on a bare X server without a window manager, and
// the request that makes a running window manager close a window:
//
//   wm_message close <window>   the close request (WM_PROTOCOLS/WM_DELETE_WINDOW),
//                               as the window's close box sends it
//   wm_message sync <window>    returns once the client has handled every
//                               event sent to it before the call
//   wm_message ask-close <window>
//                               asks the window manager to close the window
//                               (_NET_CLOSE_WINDOW), as a task bar does; the
//                               window manager then sends the close request
//   wm_message wm-sync          returns once the window manager has handled
//                               every event that reached it before the call
//
// sync pings the client twice with _NET_WM_PING and waits for each answer.
// A client answers a ping while it reads its queue of X events, and hands the
// input events of that batch to its widgets before it reads the next batch;
// the second ping is sent after the first answer, so it lands in a later
// batch, and its answer proves that every earlier key and click has been
// handled. Both commands fail (exit code 1) if the window does not take the
// message in its WM_PROTOCOLS; sync also fails after 10 s without an answer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool TakesProtocol(Display *display, Window window, Atom protocol) {
    Atom *protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) == 0) {
        return false;
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        found = found || protocols[i] == protocol;
    }
    XFree(protocols);
    return found;
}

void SendProtocolMessage(Display *display, Window window, Atom protocol, long token) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    event.xclient.data.l[3] = token;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the answer to the ping carrying `token`, which the client sends
// to the root window for the eyes of clients that watch its structure.
bool AwaitPong(Display *display, Atom ping, long token) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                event.xclient.data.l[3] == token) {
                return true;
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    return false;
}

// Asks the window manager, through the root window, to close `window`.
void AskToClose(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or task bar: a user's direct request
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

} // namespace

// Returns once the window manager has handled every event that reached it
// before the call (a click that it passes on to the client after looking at
// it, for instance): asks it for the frame extents of a window of our own
// that is never mapped, which it answers in the order of its events. A
// window manager that is still starting may drop the request; it is sent
// again every half second.
bool SyncWithWindowManager(Display *display) {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    auto resend = Clock::now();
    while (Clock::now() < deadline) {
        if (Clock::now() >= resend) {
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = probe;
            message.xclient.message_type = request;
            message.xclient.format = 32;
            XSendEvent(display, DefaultRootWindow(display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &message);
            XFlush(display);
            resend = Clock::now() + std::chrono::milliseconds(500);
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == extents) {
                return true;
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return false;
}

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "wm-sync") == 0) {
        Display *display = XOpenDisplay(nullptr);
        if (display == nullptr || !SyncWithWindowManager(display)) {
            std::fprintf(stderr, "wm_message: the window manager does not answer\n");
            return 1;
        }
        XCloseDisplay(display);
        return 0;
    }
    const bool askClose = argc == 3 && std::strcmp(argv[1], "ask-close") == 0;
    if (argc != 3 ||
        (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "sync") != 0 && !askClose)) {
        std::fprintf(stderr, "usage: wm_message close|sync|ask-close <window> | wm-sync\n");
        return 2;
    }
    const bool close = std::strcmp(argv[1], "close") == 0;
    const Window window = std::strtoul(argv[2], nullptr, 0);
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wm_message: cannot open the display\n");
        return 1;
    }
    if (askClose) {
        AskToClose(display, window);
        XCloseDisplay(display);
        return 0;
    }
    const Atom protocol = XInternAtom(display, close ? "WM_DELETE_WINDOW" : "_NET_WM_PING", False);
    if (!TakesProtocol(display, window, protocol)) {
        std::fprintf(stderr, "wm_message: window %s does not take %s\n", argv[2],
                     close ? "WM_DELETE_WINDOW" : "_NET_WM_PING");
        XCloseDisplay(display);
        return 1;
    }
    int status = 0;
    if (close) {
        SendProtocolMessage(display, window, protocol, 0);
    } else {
        XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
        for (long token = 1; token <= 2 && status == 0; ++token) {
            SendProtocolMessage(display, window, protocol, token);
            if (!AwaitPong(display, protocol, token)) {
                std::fprintf(stderr, "wm_message: window %s did not answer\n", argv[2]);
                status = 1;
            }
        }
    }
    XCloseDisplay(display);
    return status;
}
