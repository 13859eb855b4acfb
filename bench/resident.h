// The benchmarks' reading of their own resident memory.
#pragma once

#include <QFile>

// A field of /proc/self/status in MiB, by default the resident memory now.
inline double ResidentMiB(const char *field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}
