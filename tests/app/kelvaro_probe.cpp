// A test-only build of the program: the same libraries and KelvaroMain, with
// every step of start-up and shut-down written to standard output, the error
// boxes closing themselves, and the user (or a failure) played by the first
// argument:
//   ende         clicks "Ende" once the window is active
//   close        closes the window once it is active (as its close box does)
//   fail-net     the network unit's socket library cannot be started
//   fail-window  the main window cannot be created
#include "Kelvaro.h"
#include "kelvaro/ClientSocket.h"
#include "kelvaro/Forms.h"
#include "kelvaro/TevrinNetUnitNet.h"
#include "kelvaro/Unit1.h"
#include "kelvaro/modules.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdio>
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

void Act() {
    if (Form1 == nullptr || !Form1->Activated()) {
        QTimer::singleShot(10, &Act);
        return;
    }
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

void Trace(const rtl::TraceEvent &event) {
    switch (event.kind) {
    case rtl::TraceEvent::ModuleStartup:
        Line("startup " + std::string(event.module));
        if (event.module == "JPEG") {
            // The platform is up: watch for the window and play the user.
            qApp->installEventFilter(new FormWatcher);
            QTimer::singleShot(0, &Act);
        }
        break;
    case rtl::TraceEvent::ModuleTeardown:
        Line("teardown " + std::string(event.module) + State());
        break;
    case rtl::TraceEvent::ExitProcRun:
        if (event.exitProc == &forms::ApplicationExitProc) {
            Line("exit routine of the application object" + State());
        } else if (event.exitProc == &net::ExitProc) {
            Line("exit routine of TevrinNetUnitNet" + State());
        } else {
            Line("unknown exit routine");
        }
        break;
    case rtl::TraceEvent::RunErrorShown:
        Line("run error " + std::to_string(event.code));
        break;
    case rtl::TraceEvent::ProcessEnd:
        Line("end " + std::to_string(event.code));
        break;
    }
}

} // namespace

int main(int argc, char **argv) {
    mode = argc > 1 ? argv[1] : "";
    rtl::SetTraceForTesting(&Trace);
    forms::SetDismissBoxesForTesting(true);
    if (mode == "fail-net") {
        net::SetSocketStartupFailsForTesting(true);
    } else if (mode == "fail-window") {
        TForm1::FailNextCreationForTesting();
    }
    KelvaroMain();
}
