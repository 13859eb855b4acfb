/*
 * Reads the frame that an X11 window manager draws around one window, and tells the owner when it
 * changes. RequestEstimate only sends a question; the answer comes back as a change of the
 * _NET_FRAME_EXTENTS property, which nativeEventFilter notices in Qt's event stream. It then
 * queues the callback given to OnChange, and that callback can fetch the new values with Extents.
 * The callback therefore has to be set before events are of use, as they are ignored without one.
 */
#include "kelvaro/windowframe.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvaro::placement {

namespace {

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb allocates replies with malloc and leaves them to the caller, so they are released with free.
// A failed request gives null, which each user of the pointer tests.
template <class Reply> ReplyPtr<Reply> Owned(Reply *reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The X11 connection that Qt uses, the atoms of the extended window manager
// hints, and the root window. The property's changes are seen in Qt's stream
// of native events; the window's event mask, which Qt sets, includes them.
class X11WindowFrame : public QObject, public QAbstractNativeEventFilter, public WindowFrame {
public:
    X11WindowFrame(xcb_connection_t *connection, xcb_window_t window)
        : connection_(connection), window_(window) {
        const char *const names[] = {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
                                     "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"};
        // All requests go out before the first reply is awaited, so the five answers cost about
        // one round trip instead of five.
        xcb_intern_atom_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i) {
            // The 0 asks the server to create a missing atom. A valid atom thus says nothing about
            // support by the window manager; WindowManagerOffers finds that out.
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
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11WindowFrame() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Gives nothing until the property holds four values. Its order differs from that of QMargins,
    // so the middle two are swapped: 1, 2, 30, 4 becomes left 1, top 30, right 2, bottom 4.
    std::optional<QMargins> Extents() const override {
        const std::vector<quint32> value = Values(window_, frameExtents_, XCB_ATOM_CARDINAL, 4);
        if (value.size() != 4) {
            return std::nullopt;
        }
        // left, right, top, bottom
        return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                        static_cast<int>(value[1]), static_cast<int>(value[3]));
    }

    // True means that the request was sent, not that an answer will come; the caller needs a time
    // limit of its own.
    bool RequestEstimate() override {
        if (!WindowManagerOffers(requestFrameExtents_)) {
            return false;
        }
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window_;
        request.type = requestFrameExtents_;
        // The message goes to the root window with the substructure masks, which is how a window
        // manager receives requests from clients.
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&request));
        // xcb buffers its output; unflushed, the request could sit there while the caller waits
        // for the answer.
        xcb_flush(connection_);
        return true;
    }

    void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

    // Returns false on every path, so Qt still handles each event itself.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t" || !changed_) {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client and is masked off to compare the bare
        // type.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
            if (change->window == window_ && change->atom == frameExtents_) {
                // Qt has yet to see the event; act once it has.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Tested again because the callback may have been replaced by an empty one
                        // since the call was queued. If this object is destroyed first, Qt drops
                        // the queued call.
                        if (changed_) {
                            changed_();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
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
        // The property on the root can outlive the window manager that set it. Asking for the
        // window's attributes fails if the window is gone, and the reply is then null.
        const auto alive = Owned(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, check[0]), nullptr));
        if (!alive) {
            return false;
        }
        // Reads at most 4096 atoms; a hint listed after those counts as not offered.
        const std::vector<quint32> supported = Values(root_, supported_, XCB_ATOM_ATOM, 4096);
        return std::find(supported.begin(), supported.end(), atom) != supported.end();
    }

    // The 32-bit values of property `atom` of `window`, at most `count`;
    // empty when it is not set, has another type or is not 32-bit.
    std::vector<quint32> Values(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type,
                                uint32_t count) const {
        // Waits for the server's answer, so each call costs a round trip. The count is in 32-bit
        // units, as the protocol measures property lengths.
        const auto reply = Owned(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom, type, 0, count), nullptr));
        if (!reply || reply->type != type || reply->format != 32) {
            return {};
        }
        const auto *begin = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 16 bytes make 4 values. They are copied into the vector before
        // the reply that holds them is freed.
        return {begin, begin + xcb_get_property_value_length(reply.get()) / 4};
    }

    xcb_connection_t *connection_;
    xcb_window_t window_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t supported_ = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck_ = XCB_ATOM_NONE;
    std::function<void()> changed_;
};

} // namespace

// Gives null when Qt does not run on X11, so the caller has to do without a window manager. The
// connection remains Qt's. winId creates the native window if there is none yet, and the frame
// stays tied to that id.
std::unique_ptr<WindowFrame> OpenX11WindowFrame(QWidget *window) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    return std::make_unique<X11WindowFrame>(x11->connection(),
                                            static_cast<xcb_window_t>(window->winId()));
}

} // namespace kelvaro::placement
