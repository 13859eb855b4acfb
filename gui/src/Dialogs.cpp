/*
 * Reports errors in modal boxes with a single OK button, parented to the main form when there is
 * one. ShowException queues its box on the event loop, while the other two functions open theirs
 * inside the call and wait for it to close. Without an application object, ShowException only
 * prints its line, whereas ShowRunError creates one for its box.
 */
#include "kelvaro/Dialogs.h"

#include "kelvaro/Forms.h"
#include "kelvaro/guard.h"
#include "kelvaro/windowsystem.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace kelvaro::dialogs {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString &caption, const QString &text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, forms::MainForm());
    box.exec();
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// typeid on the reference yields the dynamic type, so a derived exception shows its own name. The
// demangled buffer comes from malloc, hence std::free; if demangling fails, the mangled name is
// used.
QString ClassName(const std::exception &error) {
    int status = 0;
    const char *mangled = typeid(error).name();
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

} // namespace

void ShowException(std::string_view message) {
    const QString text = FromUtf8(message) + u'.';
    if (QCoreApplication::instance() == nullptr) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    // The lambda holds its own copy of the text because `message` may be gone when the event loop
    // runs it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] { rtl::Guarded([&text] { ShowBox(QMessageBox::Critical, forms::Title(), text); }); },
        Qt::QueuedConnection);
}

void ShowRunError(int code, std::string_view detail) {
    const QString text = QStringLiteral("Runtime error %1: %2").arg(code).arg(FromUtf8(detail));
    // Printed before any box, so the line is out even when no window can be shown.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    if (forms::WindowSystemFailed()) {
        return;
    }
    // Declared outside the block so that it outlives the box.
    std::unique_ptr<QApplication> temporary;
    if (QCoreApplication::instance() == nullptr) {
        temporary = forms::NewApplication();
    }
    ShowBox(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void ShowApplicationError(const std::exception &error) {
    const QString text = QStringLiteral("Exception %1 in Modul %2.\n%3.")
                             .arg(ClassName(error), QCoreApplication::applicationName(),
                                  QString::fromUtf8(error.what()));
    ShowBox(QMessageBox::Critical, QStringLiteral("Anwendungsfehler"), text);
}

} // namespace kelvaro::dialogs
