// The platform module: the application object and what the program needs
// from the windowing toolkit around its one window.
//
// Its start-up creates the QApplication, installs the error boxes that the
// run-time shell shows through hooks (rtl has no widgets), sets the program's
// icon and fills the number format from the system locale, before any window
// exists; the format is filled again whenever the application receives
// QEvent::LocaleChange, before any widget sees that event. Its teardown
// releases the QApplication. The application object owns the windows created
// with CreateForm and destroys them in its exit routine, which Run registers
// when the message loop starts.
#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <exception>
#include <string_view>

namespace kelvaro::forms {

// Module start-up and teardown of the platform (see Kelvaro.cpp for the order).
void PlatformStartup();
void PlatformTeardown() noexcept;

// Module start-up of the JPEG picture support: makes sure that Qt's image
// reader handles "jpeg" and "jpg". Throws std::runtime_error if it does not.
void JpegStartup();
void JpegTeardown() noexcept;

// The application title: the name that stands for the program, the caption
// of its message boxes.
void SetTitle(const QString &title);
QString Title();

// Hands `form` to the application object, which owns it from now on.
void AdoptForm(QWidget *form);

// Creates a window of class Form owned by the application object and stores
// it in `ref`; the first window created is the main window. `ref` is null
// while the window is constructed and stays null if construction throws; the
// exception goes on to the caller. The window is not shown.
template <class Form> void CreateForm(Form *&ref) {
    ref = nullptr;
    Form *form = new Form();
    AdoptForm(form);
    ref = form;
}

// The main window, or null.
QWidget *MainForm();

// Runs the message loop: registers the application object's exit routine,
// shows the main window, and handles events until the main window is closed
// (Qt quits when its last window closes). Returns when the loop has ended.
void Run();

// The application object's exit routine: destroys every window it owns.
void ApplicationExitProc();

// Fills the number format from `locale`: its decimal and group separators,
// each only when it is exactly one Latin-1 character, else "." and ",".
void ReadNumberFormat(const QLocale &locale);

// Makes `application` refill the number format from the locale whenever it
// receives QEvent::LocaleChange, before the event reaches any widget.
void WatchLocaleChanges(QCoreApplication *application);

// Where the platform reads the locale: QLocale::system() unless a test
// replaces it. The replacement takes effect at the next LocaleChange.
using LocaleSource = QLocale (*)();
void SetLocaleSourceForTesting(LocaleSource source);

// The error boxes. ShowException is the exception reporter: it shows a
// critical box captioned with the title, text = message + ".", once the
// current event has been handled. ShowRunError shows the fatal box captioned
// "Error" (it creates a QApplication for the purpose when none exists).
// ShowApplicationError shows the "Anwendungsfehler" box at once.
void ShowException(std::string_view message);
void ShowRunError(int code, std::string_view detail);
void ShowApplicationError(const std::exception &error);

// Makes every box above close itself as soon as it is shown and print its
// caption and text to standard output, so that a test can run the program's
// failure paths without a user.
void SetDismissBoxesForTesting(bool dismiss);

} // namespace kelvaro::forms
