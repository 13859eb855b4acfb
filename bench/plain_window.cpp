// A second baseline for the start-up timing: a window of the same size at
// the same place with the same fourteen controls, captions and fonts as
// Kelvaro's, made of plain Qt widgets and doing nothing else - no picture,
// no handlers, no modules. Between the empty window and this one lies what
// any window with these controls costs; between this one and Kelvaro, what
// Kelvaro does of its own.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QFont Font(const char *family, int pixelSize, bool bold) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void Label(QWidget *parent, const QString &text, QRect bounds, const QFont &font) {
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setGeometry(bounds);
}

void Edit(QWidget *parent, const QString &caption, QRect bounds, bool readOnly) {
    auto *edit = new QLineEdit(parent);
    edit->setGeometry(bounds);
    edit->setReadOnly(readOnly);
    Label(parent, caption, {bounds.x(), bounds.y() - 16, 110, 13}, parent->font());
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Plain"));
    window.setFont(Font("DejaVu Sans", 11, false));
    window.move(1356, 62);
    window.resize(338, 330);
    const QFont arial = Font("Liberation Sans", 13, true);
    Edit(&window, QStringLiteral("PTtyp [100,500,1000]"), {24, 24, 89, 21}, false);
    Edit(&window, QStringLiteral("Temperatur °C"), {24, 64, 89, 21}, false);
    Edit(&window, QStringLiteral("Ro [ohm]"), {160, 64, 73, 21}, true);
    Edit(&window, QStringLiteral("Ri [ohm]"), {24, 104, 89, 21}, false);
    Edit(&window, QStringLiteral("Temperatur °C"), {160, 104, 73, 21}, true);
    Label(&window, QStringLiteral("LabelPTok"), {160, 24, 52, 13}, window.font());
    Label(&window, QStringLiteral(">>"), {128, 64, 16, 16}, arial);
    Label(&window, QStringLiteral(">>"), {128, 104, 16, 16}, arial);
    Label(&window, QStringLiteral("Weitere Infos:"), {24, 184, 98, 18},
          Font("Liberation Sans", 15, true));
    Label(&window, QStringLiteral("example.com  example.net"), {24, 256, 278, 24},
          Font("Liberation Sans", 21, true));
    (new QPushButton(QStringLiteral("nach Ri"), &window))->setGeometry(240, 64, 57, 17);
    (new QPushButton(QStringLiteral("Ende"), &window))->setGeometry(24, 136, 273, 17);
    auto *link = new QPushButton(QStringLiteral("www.example.com"), &window);
    link->setGeometry(24, 216, 129, 25);
    link->setFont(Font("DejaVu Sans", 11, true));
    window.show();
    return QApplication::exec();
}
