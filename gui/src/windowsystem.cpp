#include "kelvaro/windowsystem.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdlib>
#include <string>
#include <vector>

namespace kelvaro::forms {

namespace {

// A message of the platform, held back while it starts. The context's
// strings belong to the caller, so they are copied.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    std::string file;
    std::string function;
    int line;
    QString text;
};

std::vector<HeldMessage> heldMessages;
WindowSystemFailure onFailure = nullptr;
bool failed = false;

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        failed = true;
        heldMessages.clear();
        onFailure(DisplayProblem(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")));
        std::abort();
    }
    heldMessages.push_back({type, context.category != nullptr ? context.category : "",
                            context.file != nullptr ? context.file : "",
                            context.function != nullptr ? context.function : "", context.line,
                            text});
}

void PassOnHeldMessages() {
    std::vector<HeldMessage> messages;
    messages.swap(heldMessages);
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace

QString DisplayProblem(const QByteArray &platform, const QByteArray &display) {
    if (!platform.isEmpty() && !platform.contains("xcb")) {
        return QStringLiteral("Die Qt-Plattform \"%1\" lässt sich nicht starten")
            .arg(QString::fromLocal8Bit(platform));
    }
    if (display.isEmpty()) {
        return QStringLiteral("Keine Anzeige: DISPLAY ist nicht gesetzt");
    }
    return QStringLiteral("Die Anzeige \"%1\" lässt sich nicht öffnen")
        .arg(QString::fromLocal8Bit(display));
}

std::unique_ptr<QApplication> StartWindowSystem(std::unique_ptr<QApplication> (*make)(),
                                                WindowSystemFailure failure) {
    onFailure = failure;
    const QtMessageHandler previous = qInstallMessageHandler(&HoldMessage);
    std::unique_ptr<QApplication> application = make();
    qInstallMessageHandler(previous);
    PassOnHeldMessages();
    return application;
}

bool WindowSystemFailed() {
    return failed;
}

} // namespace kelvaro::forms
