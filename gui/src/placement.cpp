#include "kelvaro/placement.h"

#include "kelvaro/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace kelvaro::placement {

namespace {

// How long the first showing waits for the window manager's estimate of the
// frame before the window is shown without it. A window manager answers
// within a few milliseconds; one that announces the request and never
// answers costs this once. The UI thread goes on meanwhile.
constexpr int kFrameEstimateWaitMs = 200;

// Keeps one window's outer rectangle (see KeepOuterGeometry).
class OuterGeometryKeeper : public QObject {
public:
    OuterGeometryKeeper(QWidget *window, const QRect &outer, WindowFrameOpener open)
        : QObject(window), window_(window), outer_(outer), open_(std::move(open)) {
        window->move(outer.topLeft());
        window->resize(outer.size());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != window_) {
            return false;
        }
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            FirstShow();
        } else if (event->type() == QEvent::ShowToParent && !windowManager_ && !framed_) {
            framed_ = true;
            FollowDecoration();
        } else if (event->type() == QEvent::WindowStateChange && windowManager_) {
            // A frame set while the window was not in its normal state (a
            // window manager that frames it on its way to the screen, before
            // it counts as mapped) is followed once it is back there.
            FollowFrame();
        }
        return false;
    }

private:
    // The window exists in the window system but is not mapped yet. Its
    // client area is placed inside the frame that the window manager is
    // expected to draw, and the window manager is told to leave the client
    // where it is (static gravity: Qt places by the client area once the
    // geometry is set through the QWindow), so every later change of the
    // frame can be answered the same way. Where the window manager offers an
    // estimate of the frame, the window stays off the screen until it comes.
    void FirstShow() {
        const QRect area = AreaAt(outer_.topLeft());
        if (!area.isEmpty()) {
            outer_ = FitIntoArea(outer_, area);
        }
        windowManager_ = open_ ? open_(window_) : nullptr;
        if (windowManager_) {
            windowManager_->OnChange([this] { FollowFrame(); });
            if (windowManager_->RequestEstimate()) {
                held_ = true;
                window_->setAttribute(Qt::WA_DontShowOnScreen);
                QTimer::singleShot(kFrameEstimateWaitMs, this, [this] { ShowHeldWindow(); });
            }
        } else if (const QWindow *handle = window_->windowHandle()) {
            frame_ = handle->frameMargins();
        }
        PlaceClient(outer_);
    }

    // Puts the window held off the screen on it, as it would have gone.
    void ShowHeldWindow() {
        if (!held_) {
            return;
        }
        held_ = false;
        window_->setAttribute(Qt::WA_DontShowOnScreen, false);
        if (window_->isVisible()) {
            window_->hide();
            window_->show();
        }
    }

    // Without a window manager to talk to (a Wayland client), the toolkit
    // draws the decoration itself where the compositor offers none, and knows
    // its margins once the window is shown, before its first picture goes out.
    void FollowDecoration() {
        const QWindow *handle = window_->windowHandle();
        if (handle == nullptr || handle->frameMargins() == frame_) {
            return;
        }
        frame_ = handle->frameMargins();
        PlaceClient(outer_);
    }

    void FollowFrame() {
        if (!window_ || (window_->windowState() &
                         (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            return;
        }
        const std::optional<QMargins> extents = windowManager_->Extents();
        if (extents && ToWindowPixels(*extents) != frame_) {
            // The first frame may come with the window manager's own idea of
            // where the window goes; it still gets the rectangle asked for.
            // Later the window stays where the user has put it.
            const QRect outer = framed_ ? window_->geometry().marginsAdded(frame_) : outer_;
            frame_ = ToWindowPixels(*extents);
            framed_ = true;
            PlaceClient(outer);
        }
        ShowHeldWindow();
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
    WindowFrameOpener open_;
    std::unique_ptr<WindowFrame> windowManager_;
    QMargins frame_;
    bool framed_ = false;
    bool shown_ = false;
    bool held_ = false;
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

void KeepOuterGeometry(QWidget *window, const QRect &outer, WindowFrameOpener open) {
    new OuterGeometryKeeper(window, outer, std::move(open));
}

} // namespace kelvaro::placement
