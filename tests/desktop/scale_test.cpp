// The window on a scaled screen (run with QT_SCALE_FACTOR set, e.g. 2): the
// layout keeps its device-independent pixels, so the window, its controls and
// its fonts grow by the factor on the screen, and nothing overlaps or is cut
// off.
#include "kelvaro/Unit1.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QtTest>

#include <memory>

using namespace kelvaro;

namespace {

// The bounding box of everything darker than mid-grey: where a label's text
// is drawn, in device pixels.
QRect Ink(const QImage &image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The widget drawn as on a screen of the reference scale.
QImage AtReferenceScale(QWidget *widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

} // namespace

class ScaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    qreal factor = 1;

    QList<QWidget *> Controls() {
        QList<QWidget *> controls;
        for (QObject *child : form->ClientArea()->children()) {
            if (child->isWidgetType()) {
                controls << static_cast<QWidget *>(child);
            }
        }
        return controls;
    }

private slots:
    void initTestCase() {
        bool ok = false;
        factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        QVERIFY2(ok && factor >= 1, "run with QT_SCALE_FACTOR set");
        PtTyp = 0;
        SetNumberFormat(".", ",");
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The widest texts: a result of five significant digits (Pt1000 at
        // 850 °C), the sentinel of an empty resistance, and the status of an
        // invalid type.
        QTest::keyClicks(form->LabeledEditT, "850");
        QTest::keyClicks(form->LabeledEditR, "99999.9");
        form->LabeledEditPTtyp->selectAll();
        QTest::keyClicks(form->LabeledEditPTtyp, "200");
        QCOMPARE(form->LabeledEditRout->text(), QStringLiteral("3904.80"));
        QCOMPARE(form->LabeledEditTout->text(), QStringLiteral("-999.00"));
        QCOMPARE(form->LabelPTok->text(), QStringLiteral("PT-Typ falsch"));
    }

    void cleanupTestCase() {
        form.reset();
        rtl::RunExitProcs();
    }

    // The layout stays in device-independent pixels; the screen shows it
    // `factor` times larger.
    void theWindowGrowsByTheFactor() {
        QCOMPARE(form->devicePixelRatio(), factor);
        QCOMPARE(form->frameGeometry().size(), TForm1::kOuterSize);
        QCOMPARE(form->grab().size(), form->size() * factor);
        QCOMPARE(form->ButtonEnde->geometry(), QRect(24, 136, 273, 17));
        QCOMPARE(form->font().pixelSize(), 11);
    }

    void noControlOverlapsAnotherOrLeavesTheWindow() {
        const QRect viewport = form->ScrollArea()->viewport()->rect();
        const QList<QWidget *> controls = Controls();
        QCOMPARE(controls.size(), 19);
        for (QWidget *control : controls) {
            QVERIFY2(viewport.contains(control->geometry()), qPrintable(control->objectName()));
            for (QWidget *other : controls) {
                if (other != control) {
                    QVERIFY2(!control->geometry().intersects(other->geometry()),
                             qPrintable(control->objectName() + " / " + other->objectName()));
                }
            }
        }
        QVERIFY(!form->ScrollArea()->verticalScrollBar()->isVisible());
        QVERIFY(!form->ScrollArea()->horizontalScrollBar()->isVisible());
    }

    // A label's text is drawn `factor` times as large as on the reference
    // screen, give or take one reference pixel at each edge for the font's
    // hinting, and whole: the label draws the same ink as it does with room
    // to spare (its text stands at the top left, so the room does not move it).
    void captionsAreDrawnLargerAndWhole() {
        for (QLabel *label : form->ClientArea()->findChildren<QLabel *>()) {
            const QRect ink = Ink(label->grab().toImage());
            const QRect reference = Ink(AtReferenceScale(label));
            const QSize size = label->size();
            label->resize(size + QSize(20, 20));
            const QRect roomy = Ink(label->grab().toImage());
            label->resize(size);
            const QString what = QStringLiteral("%1 \"%2\": ink %3x%4, %5x%6 at scale 1")
                                     .arg(label->objectName(), label->text())
                                     .arg(ink.width())
                                     .arg(ink.height())
                                     .arg(reference.width())
                                     .arg(reference.height());
            QVERIFY2(qAbs(ink.width() - factor * reference.width()) <= 2 * factor,
                     qPrintable(what));
            QVERIFY2(qAbs(ink.height() - factor * reference.height()) <= 2 * factor,
                     qPrintable(what));
            QVERIFY2(ink == roomy, qPrintable(what + QStringLiteral(", cut off")));
        }
    }

    // The texts of the buttons and edit fields fit their contents, in the
    // metrics of the font as the scaled screen draws it.
    void buttonAndFieldTextsFit() {
        for (QWidget *control : Controls()) {
            QRect room;
            QString text;
            if (auto *button = qobject_cast<QPushButton *>(control)) {
                QStyleOptionButton option;
                option.initFrom(button);
                room =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                text = button->text();
            } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.lineWidth =
                    edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
                // QLineEdit keeps 2 pixels free left and right of its
                // contents and 1 above and below.
                room = edit->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .adjusted(2, 1, -2, -1);
                text = edit->text();
            } else {
                continue;
            }
            const QFontMetricsF metrics(control->font(), control);
            const QString what = QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                                     .arg(control->objectName(), text)
                                     .arg(metrics.horizontalAdvance(text))
                                     .arg(metrics.height())
                                     .arg(room.width())
                                     .arg(room.height());
            QVERIFY2(metrics.horizontalAdvance(text) <= room.width(), qPrintable(what));
            QVERIFY2(metrics.height() <= room.height(), qPrintable(what));
        }
    }
};

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
