#include "kelvaro/Platform.h"

#include "kelvaro/Dialogs.h"
#include "kelvaro/Forms.h"
#include "kelvaro/guard.h"
#include "kelvaro/modules.h"
#include "kelvaro/regional.h"
#include "kelvaro/windowsystem.h"

#include <QIcon>
#include <QImageReader>

#include <stdexcept>

// The resource lives in a static library: this reference keeps the linker
// from dropping it.
void KelvaroInitArt() {
    Q_INIT_RESOURCE(kelvaro);
}

namespace kelvaro::forms {

namespace {
std::unique_ptr<QApplication> application;

// No window system: the start-up fails like any module's, with its one line
// on standard error in place of the box.
void WindowSystemFails(const QString &problem) {
    rtl::RunError(rtl::kRunErrorStartup, problem.toStdString());
}
} // namespace

void PlatformStartup() {
    rtl::SetRunErrorBox(&dialogs::ShowRunError);
    application = StartWindowSystem(&NewApplication, &WindowSystemFails);
    KelvaroInitArt();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvaro/kelvaro.ico")));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVARO_APP_ID));
    WatchLocaleChanges(application.get(), &QLocale::system);
    ReadNumberFormat(QLocale::system());
    rtl::SetExceptionReporter(&dialogs::ShowException);
    rtl::SetRunErrorBox(&dialogs::ShowRunError);
    rtl::SetApplicationErrorBox(&dialogs::ShowApplicationError);
}

void PlatformTeardown() noexcept {
    rtl::SetExceptionReporter(nullptr);
    application.reset();
}

void JpegStartup() {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (!formats.contains("jpeg") || !formats.contains("jpg")) {
        throw std::runtime_error("JPEG-Unterstützung fehlt");
    }
}

// Qt unloads its image plugins with the application; nothing to undo here.
void JpegTeardown() noexcept {}

} // namespace kelvaro::forms
