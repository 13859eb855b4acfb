// Starting the connection to the window system as a module start-up that
// can fail.
//
// Qt ends the process with abort() (exit status 134 and a core dump) when no
// platform plugin can start, after printing its own lines about it: with
// DISPLAY unset or naming a display that cannot be opened, for instance.
// StartWindowSystem takes that ending over: the program ends as a failed
// start-up, with one line that names the display. While the platform starts,
// its messages are held back; they are passed on once it has started, and
// dropped when it has not.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QApplication;

namespace kelvaro::forms {

// The sentence that names why the window system did not start, from the
// values of QT_QPA_PLATFORM and DISPLAY (empty when unset):
//   "", ""          -> Keine Anzeige: DISPLAY ist nicht gesetzt
//   "", ":5"        -> Die Anzeige ":5" lässt sich nicht öffnen
//   "xcb", ":5"     -> Die Anzeige ":5" lässt sich nicht öffnen
//   "wayland", ":5" -> Die Qt-Plattform "wayland" lässt sich nicht starten
QString DisplayProblem(const QByteArray &platform, const QByteArray &display);

// Called with DisplayProblem() of the environment when the window system
// cannot start. It must not return: it ends the process.
using WindowSystemFailure = void (*)(const QString &problem);

// Returns make(), which creates the QApplication. If the window system
// cannot start, `failure` runs instead, from inside make(); should it return,
// the process ends with std::abort() as Qt would have ended it.
std::unique_ptr<QApplication> StartWindowSystem(std::unique_ptr<QApplication> (*make)(),
                                                WindowSystemFailure failure);

// True once StartWindowSystem has met a window system that cannot start:
// no window can be shown any more.
bool WindowSystemFailed();

} // namespace kelvaro::forms
