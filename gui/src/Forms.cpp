#include "kelvaro/Forms.h"

#include "kelvaro/Unit1.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/guard.h"
#include "kelvaro/modules.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace kelvaro::forms {

namespace {

// The QApplication keeps references to these for its whole life.
int appArgc = 1;
char appName[] = "kelvaro";
char *appArgv[] = {appName, nullptr};

QApplication *application = nullptr;
std::vector<QPointer<QWidget>> ownedForms;
LocaleSource localeSource = nullptr;
bool dismissBoxes = false;
QString applicationTitle;

QLocale SystemLocale() {
    return localeSource != nullptr ? localeSource() : QLocale::system();
}

// Refills the number format when the application hears of a locale change,
// before the event travels on to any widget.
class LocaleWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
            ReadNumberFormat(SystemLocale());
        }
        return false;
    }
};

char SingleLatin1(const QString &separator, char fallback) {
    if (separator.size() != 1 || separator.at(0).unicode() > 0xFF) {
        return fallback;
    }
    return static_cast<char>(separator.at(0).unicode());
}

void ShowBox(QMessageBox::Icon icon, const QString &caption, const QString &text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, MainForm());
    if (dismissBoxes) {
        std::printf("box: %s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(0, &box, &QMessageBox::accept);
    }
    box.exec();
}

QString ClassName(const std::exception &error) {
    int status = 0;
    const char *mangled = typeid(error).name();
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

} // namespace

void PlatformStartup() {
    application = new QApplication(appArgc, appArgv);
    KelvaroInitArt();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelvaro/kelvaro.ico")));
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVARO_APP_ID));
    WatchLocaleChanges(application);
    ReadNumberFormat(SystemLocale());
    rtl::SetExceptionReporter(&ShowException);
    rtl::SetRunErrorBox(&ShowRunError);
    rtl::SetApplicationErrorBox(&ShowApplicationError);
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

// Kept here rather than as Qt's application display name: Qt appends that
// name to every window title that does not end with it ("Anwendungsfehler —
// Kelvaro"), and the boxes must carry exactly their captions.
void SetTitle(const QString &title) {
    applicationTitle = title;
}

QString Title() {
    return applicationTitle;
}

void AdoptForm(QWidget *form) {
    ownedForms.emplace_back(form);
}

QWidget *MainForm() {
    for (const QPointer<QWidget> &form : ownedForms) {
        if (form) {
            return form;
        }
    }
    return nullptr;
}

void Run() {
    rtl::AddExitProc(&ApplicationExitProc);
    if (QWidget *main = MainForm()) {
        main->show();
    }
    QApplication::exec();
}

void ApplicationExitProc() {
    std::vector<QPointer<QWidget>> forms;
    forms.swap(ownedForms);
    for (const QPointer<QWidget> &form : forms) {
        delete form.data();
    }
}

void ReadNumberFormat(const QLocale &locale) {
    const char decimal = SingleLatin1(locale.decimalPoint(), '.');
    const char thousands = SingleLatin1(locale.groupSeparator(), ',');
    SetNumberFormat(std::string_view(&decimal, 1), std::string_view(&thousands, 1));
}

void WatchLocaleChanges(QCoreApplication *application) {
    application->installEventFilter(new LocaleWatcher(application));
}

void SetLocaleSourceForTesting(LocaleSource source) {
    localeSource = source;
}

void ShowException(std::string_view message) {
    const QString text =
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())) + u'.';
    if (QCoreApplication::instance() == nullptr) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] { rtl::Guarded([&text] { ShowBox(QMessageBox::Critical, Title(), text); }); },
        Qt::QueuedConnection);
}

void ShowRunError(int code, std::string_view detail) {
    const QString text =
        QStringLiteral("Runtime error %1: %2")
            .arg(code)
            .arg(QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::unique_ptr<QApplication> temporary;
    if (QCoreApplication::instance() == nullptr) {
        temporary = std::make_unique<QApplication>(appArgc, appArgv);
    }
    ShowBox(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void ShowApplicationError(const std::exception &error) {
    const QString text =
        QStringLiteral("Exception %1 in Modul %2.\n%3.")
            .arg(ClassName(error), QString::fromUtf8(appName), QString::fromUtf8(error.what()));
    ShowBox(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text);
}

void SetDismissBoxesForTesting(bool dismiss) {
    dismissBoxes = dismiss;
}

} // namespace kelvaro::forms
