// The photo and the way the picture box draws it: a baseline JPEG, drawn
// averaged down to its box, so that fine detail turns into its mean colour
// instead of breaking into jagged samples.
#include "kelvaro/Platform.h"
#include "kelvaro/controls.h"

#include <QFile>
#include <QImageReader>
#include <QTest>

using kelvaro::TImage;

class PictureTest : public QObject {
    Q_OBJECT

private slots:
    void ThePhotoIsABaselineJpeg() {
        KelvaroInitArt();
        QFile file(QStringLiteral(":/kelvaro/photo.jpg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // Start of frame: baseline (C0), three components, 8 bits each,
        // 325 rows of 500; no progressive frame (C2).
        const qsizetype frame = data.indexOf(QByteArray::fromHex("ffc0"));
        QVERIFY(frame > 0);
        QCOMPARE(data.mid(frame + 4, 6).toHex(), QByteArray("08014501f403"));
        QCOMPARE(data.indexOf(QByteArray::fromHex("ffc2")), -1);
        QCOMPARE(QImageReader(QStringLiteral(":/kelvaro/photo.jpg")).size(), QSize(500, 325));
    }

    void FineDetailIsDrawnAsItsMeanColour() {
        QImage stripes(500, 325, QImage::Format_RGB32);
        for (int y = 0; y < stripes.height(); ++y) {
            for (int x = 0; x < stripes.width(); ++x) {
                stripes.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        }
        QWidget window;
        window.resize(200, 120);
        auto *box = new TImage(QStringLiteral("Image1"), &window);
        box->setGeometry(10, 10, 121, 81);
        box->SetPicture(stripes);
        const QImage drawn = box->grab().toImage();
        const QRect picture = box->PictureRect();
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            for (int x = picture.left(); x <= picture.right(); ++x) {
                const int grey = qGray(drawn.pixel(x, y));
                QVERIFY2(grey > 100 && grey < 155,
                         qPrintable(QStringLiteral("%1 at %2, %3").arg(grey).arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
