// Starting the connection to the window system as a module start-up that
// can fail, and the choice of that window system.
//
// On a desktop that offers both X11 and Wayland (GNOME, Plasma, Xfce and the
// Raspberry Pi desktop run X11 programs through Xwayland), the program runs
// through X11 unless the user's QT_QPA_PLATFORM says otherwise: a Wayland
// client cannot choose where its window stands, and its frame is known only
// after the window exists, so only X11 keeps the window's outer rectangle.
// Where only Wayland is at hand, the program runs as a Wayland client.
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

// What the environment offers: the user's QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY (empty when unset), and whether Qt's Wayland platform
// plugin is installed.
struct Displays {
    QByteArray platform;
    QByteArray x11;
    QByteArray wayland;
    bool waylandPlugin = false;
};

// The Displays of this process's environment and Qt installation.
Displays DisplaysAtHand();

// The Qt platform to start: the user's QT_QPA_PLATFORM when set; "xcb" when
// DISPLAY names an X11 display; "wayland" when only WAYLAND_DISPLAY names a
// display; otherwise empty (Qt's own default, which then fails).
QByteArray ChosenPlatform(const Displays &displays);

// The sentence that names why the window system did not start:
//   platform "", no displays       -> Keine Anzeige: DISPLAY ist nicht gesetzt
//   platform "", DISPLAY ":5"      -> Die Anzeige ":5" lässt sich nicht öffnen
//   platform "xcb", DISPLAY ":5"   -> Die Anzeige ":5" lässt sich nicht öffnen
//   platform "wayland"             -> Die Qt-Plattform "wayland" lässt sich nicht starten
// and where only WAYLAND_DISPLAY is set ("wayland-0"), the missing plugin or
// the display that cannot be opened:
//   without the plugin -> Keine X11-Anzeige (DISPLAY ist nicht gesetzt), und für
//                         die Wayland-Anzeige "wayland-0" fehlt Qts Plattform
//                         "wayland" (Paket qt6-wayland)
//   with the plugin    -> Die Wayland-Anzeige "wayland-0" lässt sich nicht öffnen
QString DisplayProblem(const Displays &displays);

// Called with DisplayProblem() of the environment when the window system
// cannot start. It must not return: it ends the process.
using WindowSystemFailure = void (*)(const QString &problem);

// Returns make(), which creates the QApplication, on the platform that
// ChosenPlatform() picks from DisplaysAtHand(). If the window system cannot
// start, `failure` runs instead, from inside make(); should it return, the
// process ends with std::abort() as Qt would have ended it.
std::unique_ptr<QApplication> StartWindowSystem(std::unique_ptr<QApplication> (*make)(),
                                                WindowSystemFailure failure);

// True once StartWindowSystem has met a window system that cannot start:
// no window can be shown any more.
bool WindowSystemFailed();

} // namespace kelvaro::forms
