// The program's ways out, run as separate processes: the probe (the program
// composed of its own parts with every step traced, or with a part that
// fails) for the order of the exit routines and teardowns and for the
// failure paths.
#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts one child process per data row, collects what it printed and compares that line by line
// with an expected trace. RunProbe does the process work and returns a Run. The expected traces
// are put together from the shared pieces kStartup and Shutdown plus the lines peculiar to each
// way out. The pieces repeat the probe's own wording, so a changed text in the probe must be
// changed here too.
extern char **environ;

namespace {

// An exitCode of -1 means there was no normal exit: no pipe, no start, the time limit, or death by
// a signal. Except for the signal, errors then holds the reason.
struct Run {
    int exitCode;
    QStringList lines;
    QString errors;
};

// Runs the probe in one mode and collects its output and exit status, within
// 30 seconds. Started with posix_spawn, not QProcess: a cross build runs its
// tests under qemu-user, which before QEMU 8.0 refuses the clone flag that
// QProcess forks with (CLONE_PIDFD).
Run RunProbe(const QString &mode) {
    // Close-on-exec keeps the four pipe ends out of the probe. It gets just the two copies made by
    // dup2, which do not inherit the flag.
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return {-1, {}, QStringLiteral("no pipe")};
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return {-1, {}, QStringLiteral("no pipe")};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // argv wants writable characters, so the path and the mode live in local byte arrays that
    // outlast the spawn call.
    QByteArray program(KELVARO_PROBE);
    QByteArray argument = mode.toUtf8();
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends. While it held them, read would not report the end of
    // the output and the loop would run into the deadline.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        return {-1, {}, QStringLiteral("cannot start the probe")};
    }

    QByteArray output;
    QByteArray errors;
    // Both pipes are watched together. Reading one to its end first could leave the probe blocked
    // on the other once that pipe is full.
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    bool timedOut = false;
    // One deadline covers the whole run. Each round polls for the time that is left, so a probe
    // that keeps printing gets no extra time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (poll(streams, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (pollfd &stream : streams) {
            if (stream.fd < 0 || stream.revents == 0) {
                continue;
            }
            char buffer[4096];
            // A hang-up also sets revents, and read then returns 0. The stream is closed and its
            // descriptor set to -1, which poll ignores from then on.
            const ssize_t count = read(stream.fd, buffer, sizeof buffer);
            if (count > 0) {
                (stream.fd == out[0] ? output : errors).append(buffer, count);
            } else if (count == 0 || errno != EINTR) {
                close(stream.fd);
                stream.fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    if (timedOut) {
        // The kill has to come before waitpid, which would otherwise wait for as long as a stuck
        // probe lives.
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        return {-1, {}, QStringLiteral("timed out")};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts), QString::fromUtf8(errors)};
}

// These three endings match what the probe's State() appends, and so pin down when the window goes
// and when NetStatus is emptied.
const QString kAlive = QStringLiteral(" (Form1 alive, NetStatus \"init\")");
const QString kNoneInit = QStringLiteral(" (Form1 none, NetStatus \"init\")");
const QString kNoneEmpty = QStringLiteral(" (Form1 none, NetStatus \"\")");

const QStringList kStartup{"startup Platform", "startup TevrinNetUnitNet", "startup JPEG",
                           "startup Unit1", "startup Kelvaro"};

// The form is gone between the first two lines, the teardowns run in the reverse order of
// kStartup, and NetStatus is emptied by the network unit's teardown, just before Platform's.
QStringList Shutdown(int code) {
    return {"exit routine of the application object" + kAlive,
            "exit routine of TevrinNetUnitNet" + kNoneInit,
            "teardown Kelvaro" + kNoneInit,
            "teardown Unit1" + kNoneInit,
            "teardown JPEG" + kNoneInit,
            "teardown TevrinNetUnitNet" + kNoneInit,
            "teardown Platform" + kNoneEmpty,
            "end " + QString::number(code)};
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void waysOut_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("trace");
        const QStringList built{"form built under title \"Kelvaro\", visible 0"};
        const QStringList active{"active: PTtyp \"1000\", status \"ok\", PtTyp 1000" + kAlive};
        QTest::newRow("Ende button") << "ende" << 0 << kStartup + built + active + Shutdown(0);
        QTest::newRow("close box")
            << "close" << 0 << kStartup + built + active + QStringList{"closed"} + Shutdown(0);
        // The modules after the network unit are not started, so they have no teardown lines. The
        // exit routine comes after the teardowns here, unlike in Shutdown.
        QTest::newRow("network start-up fails")
            << "fail-net" << 217
            << QStringList{"startup Platform",
                           "startup TevrinNetUnitNet",
                           "teardown TevrinNetUnitNet (Form1 none, NetStatus \"\")",
                           "teardown Platform" + kNoneEmpty,
                           "exit routine of TevrinNetUnitNet" + kNoneEmpty,
                           "box: Error: Runtime error 217: *",
                           "end 217"};
        // The box text contains a line break, so one box fills two lines of the trace.
        QStringList windowFails = kStartup + built;
        windowFails << "box: Anwendungsfehler: Exception std::runtime_error in Modul kelvaro."
                    << "Fehler beim Erzeugen des Fensters."
                    << "exit routine of TevrinNetUnitNet" + kNoneInit;
        // mid(2) drops both exit routine lines: the application object's is not expected here, and
        // the network unit's was added above.
        windowFails << Shutdown(1).mid(2);
        QTest::newRow("window cannot be created") << "fail-window" << 1 << windowFails;
    }

    void waysOut() {
        QFETCH(QString, mode);
        QFETCH(QStringList, trace);
        const Run run = RunProbe(mode);
        QStringList lines = run.lines;
        // The run-error box names the failure in the network unit's words.
        for (qsizetype i = 0; i < trace.size() && i < lines.size(); ++i) {
            // A trailing * matches any ending. The matching line is replaced by the pattern
            // itself, so the comparison below stays a plain one and still shows lines that differ.
            if (trace[i].endsWith(u'*') && lines[i].startsWith(trace[i].chopped(1))) {
                lines[i] = trace[i];
            }
        }
        QCOMPARE(lines, trace);
        QTEST(run.exitCode, "exitCode");
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "program_test.moc"
