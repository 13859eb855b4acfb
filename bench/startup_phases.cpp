// Kelvaro's start, phase by phase: the program's own module table run step
// by step, with the time and the resident memory after each step. Fonts and
// the picture are taken out of the window's creation and done first, each
// on its own, so that they show as phases of their own (the window then
// finds them ready). Usage, from bench/startup-time:
//   startup_phases <runs>        runs itself <runs> times, prints medians
//   startup_phases --child <t0>  one start; t0 is the parent's clock (ns,
//                                CLOCK_MONOTONIC) just before it started us
#include "Kelvaro.h"
#include "kelvaro/Forms.h"
#include "kelvaro/Unit1.h"
#include "resident.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImageReader>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t last = 0;
std::int64_t lastCpu = 0;

// One line per phase: name, milliseconds of wall and of CPU time (the whole
// process, all threads: on a busy machine the wall time mostly measures the
// others), resident MiB after it.
void Phase(const char *name) {
    const std::int64_t now = NowNs();
    const std::int64_t cpu = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    std::printf("%s\t%.3f\t%.3f\t%.2f\n", name, static_cast<double>(now - last) / 1e6,
                static_cast<double>(cpu - lastCpu) / 1e6, ResidentMiB());
    last = now;
    lastCpu = cpu;
}

// The first paint of any of the window's widgets.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType()) {
            seen_ = true;
            // After the whole repaint and its flush to the display.
            QTimer::singleShot(0, [] {
                Phase("show and first paint");
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int Child(std::int64_t t0) {
    last = t0;
    Phase("exec, dynamic loading and relocation");
    for (const kelvaro::rtl::Module &module : kelvaro::kModules) {
        if (module.startup != nullptr) {
            module.startup();
        }
        Phase(("module " + std::string(module.name)).c_str());
    }
    QFontMetrics(kelvaro::WindowFont(11)).horizontalAdvance(QStringLiteral("Pt100"));
    QFontMetrics(kelvaro::ArialBoldFont(15)).horizontalAdvance(QStringLiteral("Pt100"));
    Phase("fonts (first text measured)");
    QImageReader(QStringLiteral(":/kelvaro/photo.jpg")).read();
    Phase("picture (JPEG plugin and decoding)");
    kelvaro::forms::SetTitle(QStringLiteral("Kelvaro"));
    kelvaro::forms::CreateForm(kelvaro::Form1, &kelvaro::MakeForm1);
    Phase("window creation");
    std::fflush(stdout);
    qApp->installEventFilter(new FirstPaint);
    kelvaro::Form1->show();
    return QApplication::exec();
}

int Parent(int runs, const QString &self) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> wall, cpu, mib;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.start(self, {QStringLiteral("--child"), QString::number(NowNs())});
        child.waitForFinished(20000);
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 4) {
                continue;
            }
            const std::string name = fields[0].toStdString();
            if (run == 0) {
                order.push_back(name);
            }
            wall[name].push_back(fields[1].toDouble());
            cpu[name].push_back(fields[2].toDouble());
            mib[name].push_back(fields[3].toDouble());
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("Kelvaro's start by phase (medians of %d runs; the first phase's CPU time is the\n"
                "process's own until main):\n",
                runs);
    std::printf("  %-40s %9s %9s %14s\n", "phase", "wall ms", "CPU ms", "resident MiB");
    double wallTotal = 0;
    double cpuTotal = 0;
    for (const std::string &name : order) {
        wallTotal += median(wall[name]);
        cpuTotal += median(cpu[name]);
        std::printf("  %-40s %9.1f %9.1f %14.1f\n", name.c_str(), median(wall[name]),
                    median(cpu[name]), median(mib[name]));
    }
    std::printf("  %-40s %9.1f %9.1f\n", "sum", wallTotal, cpuTotal);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        return Child(std::stoll(argv[2]));
    }
    QCoreApplication application(argc, argv);
    return Parent(argc > 1 ? std::atoi(argv[1]) : 15, QCoreApplication::applicationFilePath());
}
