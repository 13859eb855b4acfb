// Times programs from their start to their first painted window on an X
// display whose root window is black (Xvfb -br): each program is started,
// one screen pixel inside the place where its window appears is read every
// half millisecond, and the time at which it stops being black is taken.
// The program is then killed. Usage:
//   startup_timer <runs> <x> <y> <program>...
// prints one line per program: the median and the fastest run in ms.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double TimeOnce(const QString &program, int x, int y) {
    QScreen *screen = QGuiApplication::primaryScreen();
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double painted = -1;
    while (clock.elapsed() < 20000) {
        const QImage pixel = screen->grabWindow(0, x, y, 1, 1).toImage();
        if (!pixel.isNull() && (pixel.pixel(0, 0) & 0xFFFFFF) != 0) {
            painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    process.kill();
    process.waitForFinished();
    // Let the window disappear before the next run.
    QThread::msleep(200);
    return painted;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: startup_timer <runs> <x> <y> <program>...\n");
        return 2;
    }
    const int runs = args[1].toInt();
    const int x = args[2].toInt();
    const int y = args[3].toInt();
    const QStringList programs = args.mid(4);
    std::vector<std::vector<double>> times(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            times[p].push_back(TimeOnce(programs[p], x, y));
        }
    }
    for (qsizetype p = 0; p < programs.size(); ++p) {
        auto &t = times[p];
        std::sort(t.begin(), t.end());
        std::printf("%-40s median %7.1f ms  fastest %7.1f ms  (%d runs)\n",
                    qPrintable(programs[p].section(u'/', -1)), t[t.size() / 2], t.front(), runs);
    }
    return 0;
}
