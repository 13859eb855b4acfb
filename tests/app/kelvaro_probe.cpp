// A test build of the program: KelvaroMain with the program's own parts,
// each wrapped so that every step of start-up and shut-down is written to
// standard output, the error boxes closed through the toolkit as soon as
// they show, and the user (or a failure) played by the first argument:
//   ende         clicks "Ende" once the window is active
//   close        closes the window once it is active (as its close box does)
//   fail-net     the network unit cannot start its socket library
//   fail-window  the main window cannot be made
#include "Kelvaro.h"
#include "kelvaro/ClientSocket.h"
#include "kelvaro/Forms.h"
#include "kelvaro/Platform.h"
#include "kelvaro/TevrinNetUnitNet.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace kelvaro;

namespace {

std::string mode;
bool formSeen = false;

void Line(const std::string &text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string State() {
    return std::string(" (Form1 ") + (Form1 != nullptr ? "alive" : "none") + ", NetStatus \"" +
           net::NetStatus + "\")";
}

// Reports the title and visibility at the first event the new window gets,
// which is while it is being built.
class FormWatcher : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!formSeen && qobject_cast<TForm1 *>(watched) != nullptr) {
            formSeen = true;
            Line("form built under title \"" + forms::Title().toStdString() + "\", visible " +
                 (static_cast<QWidget *>(watched)->isVisible() ? "1" : "0"));
        }
        (void)event;
        return false;
    }
};

// Closes every message box as a user would, through its button, once it is
// the active modal window, and reports its caption and text. Every
// QApplication of the run gets one (the run-error box makes its own).
void DismissBoxes() {
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Line("box: " + box->windowTitle().toStdString() + ": " + box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(5);
}

// Exit routines registered next to the program's own: the list runs last
// registered first, so each of these runs just before the routine it names.
void TraceApplicationExit() {
    Line("exit routine of the application object" + State());
}
void TraceNetExit() {
    Line("exit routine of TevrinNetUnitNet" + State());
}

void Act() {
    if (Form1 == nullptr || !Form1->Activated()) {
        QTimer::singleShot(10, &Act);
        return;
    }
    // The message loop has registered the application object's exit routine.
    rtl::AddExitProc(&TraceApplicationExit);
    Line("active: PTtyp \"" + Form1->LabeledEditPTtyp->text().toStdString() + "\", status \"" +
         Form1->LabelPTok->text().toStdString() + "\", PtTyp " + std::to_string(PtTyp) + State());
    if (mode == "ende") {
        // A message still queued when Ende is clicked is never handled.
        QTimer::singleShot(0, [] { Line("queued message handled"); });
        QTest::mouseClick(Form1->ButtonEnde, Qt::LeftButton);
        Line("returned from the click");
    } else {
        Form1->close();
        Line("closed");
    }
}

// ---- The program's modules, each traced --------------------------------------

void StartPlatform() {
    Line("startup Platform");
    forms::PlatformStartup();
}
void DownPlatform() {
    Line("teardown Platform" + State());
    forms::PlatformTeardown();
}

void StartNet() {
    Line("startup TevrinNetUnitNet");
    net::Startup();
    rtl::AddExitProc(&TraceNetExit);
}
// The network unit as it starts when the system's socket library cannot be
// started: its exit routine is registered, then the socket fails.
void StartFailingNet() {
    Line("startup TevrinNetUnitNet");
    rtl::AddExitProc(&net::ExitProc);
    rtl::AddExitProc(&TraceNetExit);
    throw net::ESocketError("Windows Sockets 1.1 konnten nicht gestartet werden");
}
void DownNet() {
    Line("teardown TevrinNetUnitNet" + State());
    net::Teardown();
}

void StartJpeg() {
    Line("startup JPEG");
    forms::JpegStartup();
    // The platform is up: watch for the window and play the user.
    qApp->installEventFilter(new FormWatcher);
    QTimer::singleShot(0, &Act);
}
void DownJpeg() {
    Line("teardown JPEG" + State());
    forms::JpegTeardown();
}

void StartUnit1() {
    Line("startup Unit1");
}
void DownUnit1() {
    Line("teardown Unit1" + State());
}
void StartKelvaro() {
    Line("startup Kelvaro");
}
void DownKelvaro() {
    Line("teardown Kelvaro" + State());
}

const rtl::Module kTraced[] = {{"Platform", &StartPlatform, &DownPlatform},
                               {"TevrinNetUnitNet", &StartNet, &DownNet},
                               {"JPEG", &StartJpeg, &DownJpeg},
                               {"Unit1", &StartUnit1, &DownUnit1},
                               {"Kelvaro", &StartKelvaro, &DownKelvaro}};
const rtl::Module kNetFails[] = {{"Platform", &StartPlatform, &DownPlatform},
                                 {"TevrinNetUnitNet", &StartFailingNet, &DownNet},
                                 {"JPEG", &StartJpeg, &DownJpeg},
                                 {"Unit1", &StartUnit1, &DownUnit1},
                                 {"Kelvaro", &StartKelvaro, &DownKelvaro}};

// A window whose construction fails once its controls exist, as when the
// system's window resources run out.
class TFailingForm : public TForm1 {
public:
    TFailingForm() { throw std::runtime_error("Fehler beim Erzeugen des Fensters"); }
};
TForm1 *MakeFailingForm() {
    return new TFailingForm();
}

void End(int code) {
    Line("end " + std::to_string(code));
    rtl::EndProcess(code);
}

} // namespace

int main(int argc, char **argv) {
    mode = argc > 1 ? argv[1] : "";
    qAddPreRoutine(&DismissBoxes);
    Program program{kTraced, &MakeForm1, &End};
    if (mode == "fail-net") {
        program.modules = kNetFails;
    } else if (mode == "fail-window") {
        program.makeWindow = &MakeFailingForm;
    }
    KelvaroMain(program);
}
