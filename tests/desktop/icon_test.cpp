// The program's icons stand on a transparent background, as Qt reads them:
// the window's own 16-colour ICO, whose one-bit mask cuts the disc out of its
// square, and the icon theme's 32 and 256 pixel renderings.
#include <QImage>
#include <QtTest>

class IconTest : public QObject {
    Q_OBJECT

private slots:
    void transparentBackground_data();
    void transparentBackground();
};

void IconTest::transparentBackground_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::newRow("window icon") << "gui/art/kelvaro.ico" << 32;
    QTest::newRow("theme, 32 pixels") << "desktop/icons/kelvaro-32.png" << 32;
    QTest::newRow("theme, 256 pixels") << "desktop/icons/kelvaro-256.png" << 256;
}

void IconTest::transparentBackground() {
    QFETCH(QString, file);
    QFETCH(int, size);
    const QImage icon(QStringLiteral(KELVARO_SOURCE_DIR "/") + file);
    QCOMPARE(icon.size(), QSize(size, size));
    const int last = size - 1;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        QCOMPARE(qAlpha(icon.pixel(corner)), 0);
    }
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

QTEST_MAIN(IconTest)
#include "icon_test.moc"
