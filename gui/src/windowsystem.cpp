/*
 * Starts the QApplication on a platform picked from the environment and explains in German why a
 * start failed. StartWindowSystem records the displays, installs HoldMessage and calls make; Qt's
 * messages are collected meanwhile and passed on once the earlier handler is back. A fatal message
 * instead ends the process through the failure callback. The file-level variables carry this
 * state, because a Qt message handler is a plain function without a context of its own.
 */
#include "kelvaro/windowsystem.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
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
Displays displays;
// Called without a null test on a fatal message, so StartWindowSystem needs a real function.
WindowSystemFailure onFailure = nullptr;
bool failed = false;

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        // Set before the callback, so that code running from there on already gets true from
        // WindowSystemFailed.
        failed = true;
        heldMessages.clear();
        onFailure(DisplayProblem(displays));
        // Reached only if the callback returns.
        std::abort();
    }
    heldMessages.push_back({type, context.category != nullptr ? context.category : "",
                            context.file != nullptr ? context.file : "",
                            context.function != nullptr ? context.function : "", context.line,
                            text});
}

void PassOnHeldMessages() {
    std::vector<HeldMessage> messages;
    // Emptied by the swap first, so the loop runs over a list that no new message can change.
    messages.swap(heldMessages);
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

// Qt looks for its platform plugins in the "platforms" folder of its own
// plugin folder and of each folder that QT_PLUGIN_PATH lists.
bool WaylandPluginInstalled() {
    // Empty entries are skipped, as one would turn into the folder "/platforms" at the root.
    QStringList folders =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString &folder : folders) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

Displays DisplaysAtHand() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            WaylandPluginInstalled()};
}

// The user's own setting wins, then X11, then Wayland: with DISPLAY and WAYLAND_DISPLAY both set,
// the result is "xcb". With nothing set it is empty, and Qt is left to its default.
QByteArray ChosenPlatform(const Displays &at) {
    if (!at.platform.isEmpty()) {
        return at.platform;
    }
    if (!at.x11.isEmpty()) {
        return QByteArrayLiteral("xcb");
    }
    if (!at.wayland.isEmpty()) {
        return QByteArrayLiteral("wayland");
    }
    return {};
}

QString DisplayProblem(const Displays &at) {
    const QByteArray platform = ChosenPlatform(at);
    // Only a Wayland platform picked here gets these texts; one named in QT_QPA_PLATFORM falls
    // through to the general message below.
    if (platform == "wayland" && at.platform.isEmpty()) {
        const QString wayland = QString::fromLocal8Bit(at.wayland);
        if (!at.waylandPlugin) {
            return QStringLiteral("Keine X11-Anzeige (DISPLAY ist nicht gesetzt), und für die "
                                  "Wayland-Anzeige \"%1\" fehlt Qts Plattform \"wayland\" "
                                  "(Paket qt6-wayland)")
                .arg(wayland);
        }
        return QStringLiteral("Die Wayland-Anzeige \"%1\" lässt sich nicht öffnen").arg(wayland);
    }
    // Tested with contains because the setting may carry options or list several platforms, as in
    // "wayland;xcb". An empty platform goes on to the DISPLAY messages.
    if (!platform.isEmpty() && !platform.contains("xcb")) {
        return QStringLiteral("Die Qt-Plattform \"%1\" lässt sich nicht starten")
            .arg(QString::fromLocal8Bit(platform));
    }
    if (at.x11.isEmpty()) {
        return QStringLiteral("Keine Anzeige: DISPLAY ist nicht gesetzt");
    }
    return QStringLiteral("Die Anzeige \"%1\" lässt sich nicht öffnen")
        .arg(QString::fromLocal8Bit(at.x11));
}

// The chosen platform is handed to Qt through QT_QPA_PLATFORM for as long as
// it starts; the environment is left as the user gave it.
std::unique_ptr<QApplication> StartWindowSystem(std::unique_ptr<QApplication> (*make)(),
                                                WindowSystemFailure failure) {
    // HoldMessage reads both variables, so they are filled before it is installed.
    onFailure = failure;
    displays = DisplaysAtHand();
    const QByteArray platform = ChosenPlatform(displays);
    const bool chosenHere = displays.platform.isEmpty() && !platform.isEmpty();
    if (chosenHere) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    const QtMessageHandler previous = qInstallMessageHandler(&HoldMessage);
    std::unique_ptr<QApplication> application = make();
    qInstallMessageHandler(previous);
    if (chosenHere) {
        // Left set, the variable would be inherited by programs started from here.
        qunsetenv("QT_QPA_PLATFORM");
    }
    // Has to follow the return of the previous handler; otherwise HoldMessage would just collect
    // the messages again.
    PassOnHeldMessages();
    return application;
}

bool WindowSystemFailed() {
    return failed;
}

} // namespace kelvaro::forms
