// The conversation with the window manager about one window's frame.
//
// On X11 the window manager draws a frame around the client area and tells
// the client how thick it is only through the _NET_FRAME_EXTENTS property of
// the client window: usually after the window has been mapped, and again
// whenever the frame changes (a theme switch). A window manager that lists
// _NET_REQUEST_FRAME_EXTENTS among its hints answers that request for a
// window that is not mapped yet with its estimate, in the same property.
// WindowFrame is that conversation, event-driven: nothing here waits for the
// window manager. The placement (placement.h) holds the logic; a test gives
// it a fake WindowFrame.
#pragma once

#include <QMargins>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kelvaro::placement {

class WindowFrame {
public:
    WindowFrame() = default;
    WindowFrame(const WindowFrame &) = delete;
    WindowFrame &operator=(const WindowFrame &) = delete;
    virtual ~WindowFrame() = default;

    // The frame's extents as the window manager has set them on the window,
    // in the screen's pixels; nothing while it has set none.
    virtual std::optional<QMargins> Extents() const = 0;

    // Asks the window manager for its estimate of the frame of the window,
    // which is not mapped yet. False when no window manager runs or it does
    // not offer that; otherwise its answer comes as a change, or never.
    virtual bool RequestEstimate() = 0;

    // `changed` runs on the UI thread after every change of the extents,
    // once the toolkit has seen the event that told of it.
    virtual void OnChange(std::function<void()> changed) = 0;
};

// Opens the conversation for a top-level window whose native window exists;
// null where there is no window manager to talk to.
using WindowFrameOpener = std::function<std::unique_ptr<WindowFrame>(QWidget *window)>;

// The X11 window manager of `window`; null unless Qt runs on X11 (xcb).
std::unique_ptr<WindowFrame> OpenX11WindowFrame(QWidget *window);

} // namespace kelvaro::placement
