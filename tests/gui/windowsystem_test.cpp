// Which Qt platform the program starts on, and the sentence that names a
// missing display.
#include "kelvaro/windowsystem.h"

#include <QTest>

using namespace kelvaro;

Q_DECLARE_METATYPE(forms::Displays)

namespace {

// platform, DISPLAY, WAYLAND_DISPLAY, Wayland plugin installed
forms::Displays At(const char *platform, const char *x11, const char *wayland, bool plugin) {
    return {platform, x11, wayland, plugin};
}

} // namespace

class WindowSystemTest : public QObject {
    Q_OBJECT

private slots:
    void ThePlatformFollowsTheDisplays_data() {
        QTest::addColumn<forms::Displays>("displays");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("X11 desktop") << At("", ":0", "", false) << QByteArray("xcb");
        QTest::newRow("Wayland desktop with Xwayland")
            << At("", ":0", "wayland-0", true) << QByteArray("xcb");
        QTest::newRow("Wayland only") << At("", "", "wayland-0", true) << QByteArray("wayland");
        QTest::newRow("Wayland only, no plugin")
            << At("", "", "wayland-0", false) << QByteArray("wayland");
        QTest::newRow("the user's choice wins")
            << At("wayland", ":0", "wayland-0", true) << QByteArray("wayland");
        QTest::newRow("the user's xcb without X11")
            << At("xcb", "", "wayland-0", true) << QByteArray("xcb");
        QTest::newRow("nothing") << At("", "", "", true) << QByteArray();
    }

    void ThePlatformFollowsTheDisplays() {
        QFETCH(forms::Displays, displays);
        QFETCH(QByteArray, platform);
        QCOMPARE(forms::ChosenPlatform(displays), platform);
    }

    void DisplayProblemNamesTheDisplay_data() {
        QTest::addColumn<forms::Displays>("displays");
        QTest::addColumn<QString>("problem");
        QTest::newRow("none set") << At("", "", "", true)
                                  << "Keine Anzeige: DISPLAY ist nicht gesetzt";
        QTest::newRow("cannot open")
            << At("", ":5", "", true) << "Die Anzeige \":5\" lässt sich nicht öffnen";
        QTest::newRow("cannot open beside Wayland")
            << At("", ":5", "wayland-0", true) << "Die Anzeige \":5\" lässt sich nicht öffnen";
        QTest::newRow("xcb asked for") << At("xcb", "host:0.1", "", true)
                                       << "Die Anzeige \"host:0.1\" lässt sich nicht öffnen";
        QTest::newRow("another platform")
            << At("wayland", ":5", "", true)
            << "Die Qt-Plattform \"wayland\" lässt sich nicht starten";
        QTest::newRow("Wayland only, no plugin")
            << At("", "", "wayland-0", false)
            << "Keine X11-Anzeige (DISPLAY ist nicht gesetzt), und für die Wayland-Anzeige "
               "\"wayland-0\" fehlt Qts Plattform \"wayland\" (Paket qt6-wayland)";
        QTest::newRow("Wayland only, cannot open")
            << At("", "", "wayland-9", true)
            << "Die Wayland-Anzeige \"wayland-9\" lässt sich nicht öffnen";
    }

    void DisplayProblemNamesTheDisplay() {
        QFETCH(forms::Displays, displays);
        QFETCH(QString, problem);
        QCOMPARE(forms::DisplayProblem(displays), problem);
    }
};

QTEST_APPLESS_MAIN(WindowSystemTest)
#include "windowsystem_test.moc"
