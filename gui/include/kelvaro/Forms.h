// The application object: the QApplication that the platform module creates,
// the windows it owns and the message loop.
//
// The application object owns the windows created with CreateForm and
// destroys them in its exit routine, which Run registers when the message
// loop starts. The first window created is the main window. Its start-up and
// teardown are the platform module's (Platform.h).
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <memory>

namespace kelvaro::forms {

// A new QApplication for this program (its name "kelvaro", no arguments).
// The platform module makes the one of the run; the run-error box makes a
// short-lived one when it must show itself after the platform has gone.
std::unique_ptr<QApplication> NewApplication();

// The application title: the name that stands for the program, the caption
// of its message boxes.
void SetTitle(const QString &title);
QString Title();

// Hands `form` to the application object, which owns it from now on.
void AdoptForm(QWidget *form);

// Makes a window with `make`, hands it to the application object and stores
// it in `ref`; the first window created is the main window. `ref` is null
// while the window is made and stays null if `make` throws; the exception
// goes on to the caller. The window is not shown.
template <class Form> void CreateForm(Form *&ref, Form *(*make)()) {
    ref = nullptr;
    Form *form = make();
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

} // namespace kelvaro::forms
