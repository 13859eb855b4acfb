// Where a top-level window stands on the desktop, frame included.
//
// A window asks for an outer rectangle: the top-left corner of its frame and
// its outer size, frame and caption bar included. Two things stand between
// that wish and what the user sees. The screen may be too small for the
// rectangle, so the window is moved in the least distance that shows all of
// it (FitIntoArea). And the frame: on X11 the window manager draws it around
// the client area and tells its thickness only through the window's
// properties (windowframe.h). KeepOuterGeometry follows them so that the
// outer size stays the one asked for; where the window manager offers an
// estimate of the frame before the window is mapped, the window waits for it
// off the screen, so that it appears at its final size without a visible
// jump. A Wayland client cannot choose its place; there the toolkit draws the
// decoration where the compositor offers none, and the client size is
// corrected by its margins before the first picture.
#pragma once

#include "kelvaro/windowframe.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kelvaro::placement {

// The rectangle `wanted` moved the least distance that puts it wholly inside
// `area`; `wanted` itself when it already lies inside. In a direction in
// which `wanted` is larger than `area`, its edge goes to the area's left (or
// top) edge. The size never changes. Examples, in a 1366 x 768 area at 0, 0:
//   (1356, 62) 338 x 330  ->  (1028, 62)
//   (1356, 62) 338 x 900  ->  (1028, 0)
//   (-20, -5) 338 x 330   ->  (0, 0)
//   (100, 100) 338 x 330  ->  unchanged
QRect FitIntoArea(const QRect &wanted, const QRect &area);

// The area of the desktop that windows may use (without panels and docks)
// on the screen that holds `point`, or on the primary screen when no screen
// holds it. Empty when there is no screen at all.
QRect AreaAt(QPoint point);

// The client size that gives the outer size `outer` inside `frame`; never
// smaller than 1 x 1.
QSize ClientSize(QSize outer, const QMargins &frame);

// Makes `window` (a top-level widget) keep the outer rectangle `outer`:
// moves and sizes it at once as if it had no frame; at its first showing,
// before it is mapped, moves it into the area of the screen under its
// corner (FitIntoArea, AreaAt), opens the conversation with its window
// manager through `open` and takes off the frame as far as it is known by
// then (holding the window off the screen for at most 200 ms while the window
// manager's estimate is asked for); and from then on, while the window is
// neither maximised, minimised nor full-screen, changes its client size
// whenever the frame's extents change, so that the outer size stays what it
// was. Where `open` gives no window manager, the toolkit's own frame margins
// are taken off once the window is shown. The keeper lives as a child of
// `window`.
void KeepOuterGeometry(QWidget *window, const QRect &outer,
                       WindowFrameOpener open = &OpenX11WindowFrame);

} // namespace kelvaro::placement
