#pragma once

// The memory figures the start-up benchmark compares, read by the started program itself.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kes::bench {

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when it cannot be read.
inline long status_kb(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

}  // namespace kes::bench
