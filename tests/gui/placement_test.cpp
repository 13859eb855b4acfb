// Where a window stands on a screen too small for it. The offscreen screen
// is 800 x 600 and draws no frame.
#include "kelvaro/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace kelvaro;

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void FitIntoAreaMovesTheLeastDistance_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("placed");
        const QRect laptop(0, 0, 1366, 768);
        QTest::newRow("fits") << QRect(356, 62, 338, 330) << laptop << QPoint(356, 62);
        QTest::newRow("fits exactly") << QRect(1028, 438, 338, 330) << laptop << QPoint(1028, 438);
        QTest::newRow("off the right") << QRect(1356, 62, 338, 330) << laptop << QPoint(1028, 62);
        QTest::newRow("off right and bottom")
            << QRect(1356, 700, 338, 330) << laptop << QPoint(1028, 438);
        QTest::newRow("off left and top") << QRect(-20, -5, 338, 330) << laptop << QPoint(0, 0);
        QTest::newRow("taller than the area")
            << QRect(1356, 62, 338, 900) << laptop << QPoint(1028, 0);
        QTest::newRow("larger than the area")
            << QRect(500, 500, 2000, 900) << laptop << QPoint(0, 0);
        QTest::newRow("area beside a panel")
            << QRect(1356, 62, 338, 330) << QRect(1920, 30, 1280, 770) << QPoint(1920, 62);
        QTest::newRow("second screen, off its right")
            << QRect(3100, 62, 338, 330) << QRect(1920, 0, 1280, 800) << QPoint(2862, 62);
    }

    void FitIntoAreaMovesTheLeastDistance() {
        QFETCH(QRect, wanted);
        QFETCH(QRect, area);
        QFETCH(QPoint, placed);
        QCOMPARE(placement::FitIntoArea(wanted, area), QRect(placed, wanted.size()));
    }

    void ClientSizeIsTheOuterSizeLessTheFrame() {
        QCOMPARE(placement::ClientSize({338, 330}, QMargins(1, 20, 1, 5)), QSize(336, 305));
        QCOMPARE(placement::ClientSize({338, 330}, QMargins(5, 29, 5, 5)), QSize(328, 296));
        QCOMPARE(placement::ClientSize({338, 330}, QMargins()), QSize(338, 330));
        QCOMPARE(placement::ClientSize({8, 8}, QMargins(5, 29, 5, 5)), QSize(1, 1));
    }

    // Off the screen, the area is the primary screen's.
    void AWindowIsMovedInWhenItIsShown() {
        QCOMPARE(placement::AreaAt({1356, 62}),
                 QGuiApplication::primaryScreen()->availableGeometry());
        QWidget window;
        placement::KeepOuterGeometry(&window, QRect(1356, 62, 338, 330));
        QCOMPARE(window.pos(), QPoint(1356, 62)); // asked for, not yet placed
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.frameGeometry(), QRect(screen.right() + 1 - 338, 62, 338, 330));
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
