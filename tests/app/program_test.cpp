// The program's ways out, run as separate processes: the probe (the program
// composed of its own parts with every step traced, or with a part that
// fails) for the order of the exit routines and teardowns and for the
// failure paths.
#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int exitCode;
    QStringList lines;
    QString errors;
};

Run RunProbe(const QString &mode) {
    QProcess process;
    process.setProgram(QStringLiteral(KELVARO_PROBE));
    process.setArguments({mode});
    process.start();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("timed out")};
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            out.split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
    return run;
}

const QString kAlive = QStringLiteral(" (Form1 alive, NetStatus \"init\")");
const QString kNoneInit = QStringLiteral(" (Form1 none, NetStatus \"init\")");
const QString kNoneEmpty = QStringLiteral(" (Form1 none, NetStatus \"\")");

const QStringList kStartup{"startup Platform", "startup TevrinNetUnitNet", "startup JPEG",
                           "startup Unit1", "startup Kelvaro"};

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
        QTest::newRow("network start-up fails")
            << "fail-net" << 217
            << QStringList{"startup Platform",
                           "startup TevrinNetUnitNet",
                           "teardown TevrinNetUnitNet (Form1 none, NetStatus \"\")",
                           "teardown Platform" + kNoneEmpty,
                           "exit routine of TevrinNetUnitNet" + kNoneEmpty,
                           "box: Error: Runtime error 217: *",
                           "end 217"};
        QStringList windowFails = kStartup + built;
        windowFails << "box: Anwendungsfehler: Exception std::runtime_error in Modul kelvaro."
                    << "Fehler beim Erzeugen des Fensters."
                    << "exit routine of TevrinNetUnitNet" + kNoneInit;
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
