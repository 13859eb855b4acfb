// Where a window stands on a screen too small for it, and how it follows the
// frame that a window manager draws. The offscreen screen is 800 x 600 and
// draws no frame; a fake plays the window manager.
#include "kelvaro/placement.h"
#include "kelvaro/windowframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace kelvaro;

namespace {

// A window manager that answers when the test says so.
class FakeWindowManager : public placement::WindowFrame {
public:
    explicit FakeWindowManager(bool offersEstimate) : offersEstimate_(offersEstimate) {}

    std::optional<QMargins> Extents() const override { return extents_; }
    bool RequestEstimate() override { return offersEstimate_; }
    void OnChange(std::function<void()> changed) override { changed_ = std::move(changed); }

    // Sets the frame's extents on the window; the client hears of it.
    void SetExtents(const QMargins &extents) {
        extents_ = extents;
        changed_();
    }

private:
    bool offersEstimate_;
    std::optional<QMargins> extents_;
    std::function<void()> changed_;
};

// A window that keeps the outer rectangle (1356, 62) 338 x 330, which the
// offscreen screen moves to (462, 62), with a fake window manager.
struct KeptWindow {
    explicit KeptWindow(bool offersEstimate) {
        placement::KeepOuterGeometry(
            &window, QRect(1356, 62, 338, 330), [this, offersEstimate](QWidget *) {
                auto fake = std::make_unique<FakeWindowManager>(offersEstimate);
                windowManager = fake.get();
                return fake;
            });
    }

    bool OnScreen() const {
        return window.windowHandle() != nullptr && window.windowHandle()->isVisible();
    }

    QWidget window;
    FakeWindowManager *windowManager = nullptr;
};

} // namespace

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

    // The window manager answers the request for an estimate: the window
    // stays off the screen until then, and appears at its final size.
    void TheWindowWaitsForTheEstimate() {
        KeptWindow kept(true);
        kept.window.show();
        QVERIFY(kept.windowManager != nullptr);
        QVERIFY(!kept.OnScreen());
        kept.windowManager->SetExtents(QMargins(5, 29, 5, 5));
        QVERIFY(kept.OnScreen());
        QCOMPARE(kept.window.geometry(), QRect(467, 91, 328, 296));
    }

    // One that never answers holds the window back only a moment; the frame
    // that comes later still gets the rectangle asked for.
    void WithoutAnAnswerTheWindowShowsAfterAWhile() {
        KeptWindow kept(true);
        kept.window.show();
        QVERIFY(QTest::qWaitFor([&kept] { return kept.OnScreen(); }));
        QCOMPARE(kept.window.geometry(), QRect(462, 62, 338, 330));
        kept.windowManager->SetExtents(QMargins(1, 20, 1, 5));
        QCOMPARE(kept.window.geometry(), QRect(463, 82, 336, 305));
    }

    // An estimate of no frame shows the window at once; the frame set while
    // the window is not yet in its normal state is followed once it is.
    void AFrameSetOnTheWayToTheScreenIsFollowed() {
        KeptWindow kept(true);
        kept.window.show();
        kept.windowManager->SetExtents(QMargins());
        QVERIFY(kept.OnScreen());
        QCOMPARE(kept.window.geometry(), QRect(462, 62, 338, 330));
        kept.window.setWindowState(Qt::WindowMinimized);
        kept.windowManager->SetExtents(QMargins(0, 39, 0, 0));
        QCOMPARE(kept.window.geometry(), QRect(462, 62, 338, 330));
        kept.window.setWindowState(Qt::WindowNoState);
        QCOMPARE(kept.window.geometry(), QRect(462, 101, 338, 291));
    }

    // Without estimates the window shows at once. Once framed, it stays
    // where the user has put it when the frame changes (a theme switch), and
    // a maximised window is left to the window manager.
    void LaterFramesKeepTheOuterRectangleWhereItIs() {
        KeptWindow kept(false);
        kept.window.show();
        QVERIFY(kept.OnScreen());
        kept.windowManager->SetExtents(QMargins(1, 20, 1, 5));
        QCOMPARE(kept.window.geometry(), QRect(463, 82, 336, 305));
        kept.window.setGeometry(QRect(101, 120, 336, 305)); // moved by the user
        kept.windowManager->SetExtents(QMargins(5, 29, 5, 5));
        QCOMPARE(kept.window.geometry(), QRect(105, 129, 328, 296));
        kept.window.setWindowState(Qt::WindowMaximized);
        const QRect maximised = kept.window.geometry();
        kept.windowManager->SetExtents(QMargins(1, 20, 1, 5));
        QCOMPARE(kept.window.geometry(), maximised);
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
