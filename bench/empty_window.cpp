// The baseline for the start-up timing: an empty Qt window of the same size
// at the same place as Kelvaro's.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.move(1356, 62);
    window.resize(338, 330);
    window.show();
    return QApplication::exec();
}
