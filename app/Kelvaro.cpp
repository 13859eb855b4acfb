// The start-up order. The platform module comes first because everything
// else needs the QApplication: the network unit's idle client socket, the
// image readers of the JPEG support, the window. The network unit registers
// its exit routine before it creates its socket, so that routine is the
// first on the exit-routine list; the application object registers its own
// when the message loop starts. The exit routines run last registered first:
// the application object's destroys the window, then the network unit's
// releases its socket, and only after both are the modules torn down in
// reverse order, the platform (and with it the QApplication) last.
#include "Kelvaro.h"

#include "kelvaro/Forms.h"
#include "kelvaro/Platform.h"
#include "kelvaro/TevrinNetUnitNet.h"
#include "kelvaro/extended.h"

#include <exception>

namespace kelvaro {

const std::array<rtl::Module, 5> kModules{{
    {"Platform", &forms::PlatformStartup, &forms::PlatformTeardown},
    {"TevrinNetUnitNet", &net::Startup, &net::Teardown},
    {"JPEG", &forms::JpegStartup, &forms::JpegTeardown},
    {"Unit1", nullptr, nullptr},
    {"Kelvaro", nullptr, nullptr},
}};

TForm1 *MakeForm1() {
    return new TForm1(&rtl::Halt);
}

const Program kKelvaro{kModules, &MakeForm1, &rtl::EndProcess};

void KelvaroMain(const Program &program) {
    SetFpuControl();
    rtl::StartModules(program.modules, program.end);
    try {
        forms::SetTitle(QStringLiteral("Kelvaro"));
        forms::CreateForm(Form1, program.makeWindow);
        forms::Run();
    } catch (const std::exception &error) {
        rtl::ShowApplicationError(error);
        rtl::Halt(rtl::kExitApplicationError);
    }
    rtl::Halt(rtl::ExitCode());
}

} // namespace kelvaro
