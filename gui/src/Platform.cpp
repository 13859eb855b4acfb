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
// Owned by this module: created by its start-up, destroyed by its teardown
// and by nothing else. A static owner would be destroyed by the C library's
// exit handlers too, when something in the toolkit calls exit().
QApplication *application = nullptr;

// No window system: the start-up fails like any module's, with its one line
// on standard error in place of the box.
void WindowSystemFails(const QString &problem) {
    rtl::RunError(rtl::kRunErrorStartup, problem.toStdString());
}
} // namespace

void PlatformStartup() {
    rtl::SetRunErrorBox(&dialogs::ShowRunError);
    application = StartWindowSystem(&NewApplication, &WindowSystemFails).release();
    KelvaroInitArt();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvaro/kelvaro.ico")));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVARO_APP_ID));
    WatchLocaleChanges(application, &QLocale::system);
    ReadNumberFormat(QLocale::system());
    rtl::SetExceptionReporter(&dialogs::ShowException);
    rtl::SetApplicationErrorBox(&dialogs::ShowApplicationError);
}

void PlatformTeardown() noexcept {
    rtl::SetExceptionReporter(nullptr);
    delete application;
    application = nullptr;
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
