#include "kelvaro/placement.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace kelvaro::placement {

namespace {

// How long the first showing waits for the window manager's estimate of the
// frame. A window manager answers within a few milliseconds; one that
// announces the request and never answers costs this once.
constexpr int kFrameEstimateWaitMs = 200;

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> Owned(Reply *reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The window system's side of the frame: the X11 connection that Qt uses,
// the atoms of the extended window manager hints, and the root window.
class X11Frame {
public:
    // Null unless Qt runs on X11 (xcb).
    static std::unique_ptr<X11Frame> Open(xcb_window_t window) {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<X11Frame>(new X11Frame(x11->connection(), window));
    }

    xcb_atom_t FrameExtentsAtom() const { return frameExtents_; }
    xcb_window_t Window() const { return window_; }

    // The frame's extents as the window manager has set them on the window,
    // in the screen's pixels; nothing while it has set none.
    std::optional<QMargins> Extents() const {
        const std::vector<quint32> value = Values(window_, frameExtents_, XCB_ATOM_CARDINAL, 4);
        if (value.size() != 4) {
            return std::nullopt;
        }
        // left, right, top, bottom
        return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                        static_cast<int>(value[1]), static_cast<int>(value[3]));
    }

    // Asks a running window manager that offers it for an estimate of the
    // frame of the still unmapped window, and waits a little for the answer.
    std::optional<QMargins> EstimateBeforeMapping() const {
        if (!WindowManagerOffers(requestFrameExtents_)) {
            return std::nullopt;
        }
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window_;
        request.type = requestFrameExtents_;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(connection_);
        // Qt reads the connection's events on its own; polling the property
        // leaves them to it.
        QElapsedTimer waited;
        waited.start();
        do {
            if (std::optional<QMargins> extents = Extents()) {
                return extents;
            }
            QThread::usleep(500);
        } while (waited.elapsed() < kFrameEstimateWaitMs);
        return std::nullopt;
    }

private:
    X11Frame(xcb_connection_t *connection, xcb_window_t window)
        : connection_(connection), window_(window) {
        const char *const names[] = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                                     "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"};
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i) {
            cookies[i] = xcb_intern_atom(connection_, 0,
                                         static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        }
        const auto tree = xcb_query_tree(connection_, window_);
        xcb_atom_t atoms[4] = {};
        for (int i = 0; i < 4; ++i) {
            const auto reply = Owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        frameExtents_ = atoms[0];
        requestFrameExtents_ = atoms[1];
        supported_ = atoms[2];
        supportingWmCheck_ = atoms[3];
        const auto treeReply = Owned(xcb_query_tree_reply(connection_, tree, nullptr));
        root_ = treeReply ? treeReply->root : xcb_window_t{XCB_WINDOW_NONE};
    }

    // True when a window manager runs (the root names its check window and
    // that window exists) and lists `atom` among the hints it supports.
    bool WindowManagerOffers(xcb_atom_t atom) const {
        if (root_ == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE) {
            return false;
        }
        const std::vector<quint32> check = Values(root_, supportingWmCheck_, XCB_ATOM_WINDOW, 1);
        if (check.size() != 1) {
            return false;
        }
        const auto alive = Owned(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, check[0]), nullptr));
        if (!alive) {
            return false;
        }
        const std::vector<quint32> supported = Values(root_, supported_, XCB_ATOM_ATOM, 4096);
        return std::find(supported.begin(), supported.end(), atom) != supported.end();
    }

    // The 32-bit values of property `atom` of `window`, at most `count`;
    // empty when it is not set, has another type or is not 32-bit.
    std::vector<quint32> Values(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                uint32_t count) const {
        const auto reply = Owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom, type, 0, count), nullptr));
        if (!reply || reply->type != type || reply->format != 32) {
            return {};
        }
        const auto *begin = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        return {begin, begin + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t *connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t supported_ = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck_ = XCB_ATOM_NONE;
};

// Keeps one window's outer rectangle (see KeepOuterGeometry).
class OuterGeometryKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    OuterGeometryKeeper(QWidget *window, const QRect &outer)
        : QObject(window), window_(window), outer_(outer) {
        window->move(outer.topLeft());
        window->resize(outer.size());
        window->installEventFilter(this);
    }

    ~OuterGeometryKeeper() override {
        if (x11_) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_) {
            return false;
        }
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            FirstShow();
        } else if (event->type() == QEvent::ShowToParent && !x11_ && !framed_) {
            framed_ = true;
            FollowDecoration();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
            if (change->window == x11_->Window() && change->atom == x11_->FrameExtentsAtom()) {
                // Qt has yet to see the event; act once it has.
                QMetaObject::invokeMethod(
                    this, [this] { FollowFrame(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // The window exists in the window system but is not mapped yet. Its
    // client area is placed inside the frame that the window manager is
    // expected to draw, and the window manager is told to leave the client
    // where it is (static gravity: Qt places by the client area once the
    // geometry is set through the QWindow), so every later change of the
    // frame can be answered the same way.
    void FirstShow() {
        const QRect area = AreaAt(outer_.topLeft());
        if (!area.isEmpty()) {
            outer_ = FitIntoArea(outer_, area);
        }
        x11_ = X11Frame::Open(static_cast<xcb_window_t>(window_->winId()));
        if (x11_) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            if (const std::optional<QMargins> estimate = x11_->EstimateBeforeMapping()) {
                frame_ = ToWindowPixels(*estimate);
                framed_ = true;
            }
        } else if (const QWindow *handle = window_->windowHandle()) {
            frame_ = handle->frameMargins();
        }
        PlaceClient(outer_);
    }

    // Without X11 (a Wayland client), the toolkit draws the decoration
    // itself where the compositor offers none, and knows its margins once the
    // window is shown, before its first picture goes out.
    void FollowDecoration() {
        const QWindow *handle = window_->windowHandle();
        if (handle == nullptr || handle->frameMargins() == frame_) {
            return;
        }
        frame_ = handle->frameMargins();
        PlaceClient(outer_);
    }

    void FollowFrame() {
        if (!x11_ || (window_->windowState() &
                      (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            return;
        }
        const std::optional<QMargins> extents = x11_->Extents();
        if (!extents || ToWindowPixels(*extents) == frame_) {
            return;
        }
        // The first frame may come with the window manager's own idea of
        // where the window goes; it still gets the rectangle asked for. Later
        // the window stays where the user has put it.
        const QRect outer = framed_ ? window_->geometry().marginsAdded(frame_) : outer_;
        frame_ = ToWindowPixels(*extents);
        framed_ = true;
        PlaceClient(outer);
    }

    // Puts the client area inside `outer`, within the current frame.
    void PlaceClient(const QRect &outer) {
        const QRect client(outer.topLeft() + QPoint(frame_.left(), frame_.top()),
                           ClientSize(outer.size(), frame_));
        window_->setGeometry(client);
        if (QWindow *handle = window_->windowHandle()) {
            // Also when nothing changed: a resize is what switches Qt from
            // placing the frame to placing the client area.
            handle->resize(client.size());
        }
    }

    // The window system counts in the screen's pixels, the widget in its own.
    QMargins ToWindowPixels(const QMargins &extents) const {
        const qreal ratio = window_->devicePixelRatioF();
        const auto scaled = [ratio](int value) { return qRound(value / ratio); };
        return {scaled(extents.left()), scaled(extents.top()), scaled(extents.right()),
                scaled(extents.bottom())};
    }

    QPointer<QWidget> window_;
    QRect outer_;
    QMargins frame_;
    bool framed_ = false;
    bool shown_ = false;
    std::unique_ptr<X11Frame> x11_;
};

} // namespace

QRect FitIntoArea(const QRect &wanted, const QRect &area) {
    const auto fit = [](int start, int length, int areaStart, int areaLength) {
        if (length >= areaLength) {
            return areaStart;
        }
        return std::clamp(start, areaStart, areaStart + areaLength - length);
    };
    return {fit(wanted.x(), wanted.width(), area.x(), area.width()),
            fit(wanted.y(), wanted.height(), area.y(), area.height()), wanted.width(),
            wanted.height()};
}

QRect AreaAt(QPoint point) {
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QSize ClientSize(QSize outer, const QMargins &frame) {
    return outer.shrunkBy(frame).expandedTo(QSize(1, 1));
}

void KeepOuterGeometry(QWidget *window, const QRect &outer) {
    new OuterGeometryKeeper(window, outer);
}

} // namespace kelvaro::placement
