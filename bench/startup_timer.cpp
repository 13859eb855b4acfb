// Times programs from their start to their first painted window on an X
// display whose root window is black (Xvfb -br), and measures their memory
// once the window is up. Each program is started, one screen pixel inside
// the place where its window appears is read every half millisecond, and
// the time at which it stops being black is taken, with the CPU time the
// program has used by then (all its threads; on a busy machine the wall
// time mostly measures the others, the CPU time much less). After a short settling
// time the program's peak resident memory (VmHWM) and its resident memory
// by mapping (/proc/<pid>/smaps) are read, then it is killed. The programs
// run in turn, run after run, so that a slower spell of the machine falls
// on all of them alike. Usage:
//   startup_timer <runs> <x> <y> <baseline> <program>...
// prints, per program, the medians and their ratio to the baseline, then the
// resident memory by kind of mapping and the libraries that only the later
// programs map.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSettleMs = 300;

// Resident kilobytes by kind of mapping, and by library file.
struct Memory {
    double hwmKiB = 0;
    QMap<QString, double> byKind;
    QMap<QString, double> byLibrary;
};

struct Run {
    double paintedMs = -1;
    double cpuMs = -1;
    Memory memory;
};

// The CPU time of every thread of the process, from the scheduler's
// statistics (nanoseconds on the CPU, the first field of schedstat).
double CpuMs(qint64 pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double ns = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly)) {
            ns += stat.readAll().split(' ').value(0).toDouble();
        }
    }
    return ns / 1e6;
}

QString KindOf(const QString &path) {
    if (path == "[heap]" || path.isEmpty()) {
        return QStringLiteral("heap and anonymous");
    }
    if (path == "[stack]") {
        return QStringLiteral("stack");
    }
    if (path.startsWith("/usr/share/fonts") || path.contains("fontconfig") ||
        path.endsWith(".ttf") || path.endsWith(".otf")) {
        return QStringLiteral("fonts and font caches");
    }
    if (path.startsWith("/SYSV") || path.startsWith("/memfd:") || path.startsWith("/dev/shm")) {
        return QStringLiteral("shared window buffers");
    }
    if (path.contains("/libQt6")) {
        return QStringLiteral("Qt libraries");
    }
    if (path.contains("/qt6/plugins/")) {
        return QStringLiteral("Qt plugins");
    }
    if (path.contains(".so")) {
        return QStringLiteral("other libraries");
    }
    if (path.startsWith('[')) {
        return QStringLiteral("kernel ([vdso], [vvar])");
    }
    return QStringLiteral("program and other files");
}

Memory ReadMemory(qint64 pid) {
    Memory memory;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                memory.hwmKiB = line.mid(6).trimmed().split(' ').value(0).toDouble();
            }
        }
    }
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return memory;
    }
    QString path;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !line.endsWith(" kB")) {
            path = fields.size() >= 6 ? QString::fromUtf8(fields.mid(5).join(' ')) : QString();
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            const double kiB = fields[1].toDouble();
            memory.byKind[KindOf(path)] += kiB;
            if (path.contains(".so")) {
                memory.byLibrary[path.section(u'/', -1)] += kiB;
            }
        }
    }
    return memory;
}

Run RunOnce(const QString &program, int x, int y) {
    QScreen *screen = QGuiApplication::primaryScreen();
    QProcess process;
    QElapsedTimer clock;
    Run run;
    clock.start();
    process.start(program, {});
    while (clock.elapsed() < 20000) {
        const QImage pixel = screen->grabWindow(0, x, y, 1, 1).toImage();
        if (!pixel.isNull() && (pixel.pixel(0, 0) & 0xFFFFFF) != 0) {
            run.paintedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            run.cpuMs = CpuMs(process.processId());
            break;
        }
        QThread::usleep(500);
    }
    QThread::msleep(kSettleMs);
    run.memory = ReadMemory(process.processId());
    process.kill();
    process.waitForFinished();
    // Let the window disappear before the next run.
    QThread::msleep(200);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: startup_timer <runs> <x> <y> <baseline> <program>...\n");
        return 2;
    }
    const int runs = std::max(1, args[1].toInt());
    const int x = args[2].toInt();
    const int y = args[3].toInt();
    const QStringList programs = args.mid(4);
    std::vector<std::vector<Run>> results(programs.size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype p = 0; p < programs.size(); ++p) {
            results[p].push_back(RunOnce(programs[p], x, y));
        }
    }

    std::vector<double> paint(programs.size());
    std::vector<double> cpu(programs.size());
    std::vector<double> hwm(programs.size());
    std::vector<QMap<QString, double>> kinds(programs.size());
    for (qsizetype p = 0; p < programs.size(); ++p) {
        std::vector<double> t, c, m;
        QMap<QString, std::vector<double>> k;
        for (const Run &r : results[p]) {
            t.push_back(r.paintedMs);
            c.push_back(r.cpuMs);
            m.push_back(r.memory.hwmKiB);
            for (auto it = r.memory.byKind.begin(); it != r.memory.byKind.end(); ++it) {
                k[it.key()].push_back(it.value());
            }
        }
        paint[p] = Median(t);
        cpu[p] = Median(c);
        hwm[p] = Median(m);
        for (auto it = k.begin(); it != k.end(); ++it) {
            kinds[p][it.key()] = Median(it.value());
        }
    }

    std::printf("Start to first painted window (wall and CPU time) and peak resident memory "
                "(VmHWM),\nmedians of %d alternating runs:\n",
                runs);
    std::printf("  %-16s %18s %18s %18s\n", "", "wall", "CPU", "VmHWM");
    for (qsizetype p = 0; p < programs.size(); ++p) {
        std::printf("  %-16s %7.1f ms  %5.2fx  %7.1f ms  %5.2fx  %6.1f MiB  %5.2fx\n",
                    qPrintable(programs[p].section(u'/', -1)), paint[p], paint[p] / paint[0],
                    cpu[p], cpu[p] / cpu[0], hwm[p] / 1024, hwm[p] / hwm[0]);
    }

    QSet<QString> kindNames;
    for (const auto &k : kinds) {
        for (auto it = k.begin(); it != k.end(); ++it) {
            kindNames.insert(it.key());
        }
    }
    QStringList sortedKinds(kindNames.begin(), kindNames.end());
    sortedKinds.sort();
    std::printf("\nResident memory by mapping %d ms after the first paint (MiB, medians):\n",
                kSettleMs);
    std::printf("  %-28s", "");
    for (const QString &program : programs) {
        std::printf(" %16s", qPrintable(program.section(u'/', -1)));
    }
    std::printf("\n");
    for (const QString &kind : sortedKinds) {
        std::printf("  %-28s", qPrintable(kind));
        for (qsizetype p = 0; p < programs.size(); ++p) {
            std::printf(" %16.2f", kinds[p].value(kind) / 1024);
        }
        std::printf("\n");
    }

    const QMap<QString, double> &baseLibraries = results[0].back().memory.byLibrary;
    for (qsizetype p = 1; p < programs.size(); ++p) {
        std::printf("\nLibraries that only %s maps (resident KiB, last run):\n",
                    qPrintable(programs[p].section(u'/', -1)));
        const QMap<QString, double> &libraries = results[p].back().memory.byLibrary;
        std::vector<std::pair<double, QString>> extra;
        for (auto it = libraries.begin(); it != libraries.end(); ++it) {
            if (!baseLibraries.contains(it.key())) {
                extra.emplace_back(it.value(), it.key());
            }
        }
        std::sort(extra.rbegin(), extra.rend());
        double total = 0;
        for (const auto &[kiB, name] : extra) {
            std::printf("  %8.0f  %s\n", kiB, qPrintable(name));
            total += kiB;
        }
        std::printf("  %8.0f  in all (%zu libraries)\n", total, extra.size());
    }
    return 0;
}
