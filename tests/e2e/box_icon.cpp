// Names the kind of a message box's icon in a screenshot of the box:
// prints "critical", "warning", "information" or "question" for the one of
// Qt's standard message box icons that appears in the picture, pixel for
// pixel, or "none". The icons are the ones that this Qt, with its style and
// theme on this display, gives a QMessageBox, so the answer holds whatever
// pictures a Qt version draws for them.
// Usage: box_icon <screenshot.png>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

constexpr int kTolerance = 3; // per colour channel, for the blend's rounding

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

QRgb Over(QRgb pixel, QRgb background) {
    const int alpha = qAlpha(pixel);
    const auto blend = [alpha](int front, int back) {
        return (front * alpha + back * (255 - alpha) + 127) / 255;
    };
    return qRgb(blend(qRed(pixel), qRed(background)), blend(qGreen(pixel), qGreen(background)),
                blend(qBlue(pixel), qBlue(background)));
}

// True when `icon` (with its alpha) lies on `shot` at (left, top) on a
// background of one colour: the icon's clear pixels all show that colour and
// the others the icon's pixels over it.
bool LiesAt(const QImage &icon, const QImage &shot, int left, int top) {
    std::optional<QRgb> background;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb pixel = icon.pixel(x, y);
                const QRgb seen = shot.pixel(left + x, top + y);
                if (pass == 0 && qAlpha(pixel) == 255 && !Near(pixel, seen)) {
                    return false;
                }
                if (pass == 1 && qAlpha(pixel) < 255) {
                    if (!background && qAlpha(pixel) == 0) {
                        background = seen;
                    }
                    if (background && !Near(Over(pixel, *background), seen)) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

bool Shows(const QImage &shot, const QImage &icon) {
    // An icon of hardly any solid pixels would be found in any plain area.
    int solid = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            solid += qAlpha(icon.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    if (solid * 8 < icon.width() * icon.height()) {
        return false;
    }
    for (int top = 0; top + icon.height() <= shot.height(); ++top) {
        for (int left = 0; left + icon.width() <= shot.width(); ++left) {
            if (LiesAt(icon, shot, left, top)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: box_icon <screenshot.png>\n", stderr);
        return 2;
    }
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "box_icon: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::pair<QMessageBox::Icon, const char *> kinds[] = {
        {QMessageBox::Critical, "critical"},
        {QMessageBox::Warning, "warning"},
        {QMessageBox::Information, "information"},
        {QMessageBox::Question, "question"},
    };
    const char *found = "none";
    for (const auto &[kind, name] : kinds) {
        QMessageBox box;
        box.setIcon(kind);
        const QImage icon = box.iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        if (!icon.isNull() && Shows(shot, icon)) {
            found = name;
            break;
        }
    }
    std::puts(found);
    return 0;
}
