#pragma once

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace kiva::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Median of several runs of f, in seconds.
template <typename F>
double medianSeconds(int runs, F &&f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(secondsSince(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A memory figure of this process in MB, by its name in /proc/self/status.
inline double statusMegabytes(const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Resident memory of this process in MB.
inline double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

// The most this process has had resident so far, in MB.
inline double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM:");
}

// Writes a playlist of `songs` entries as a user's library produces them:
// deep folders, a non-ASCII character in every name, priorities 0-5, CRLF.
inline bool writePlaylist(const QString &fileName, int songs)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (int i = 0; i < songs; ++i) {
        out += "/home/user/Music/Interpret " + QByteArray::number(i % 700) + "/Album "
               + QByteArray::number(i % 53) + "/" + QByteArray::number(i)
               + " - Titel mit \xc3\xbc" "mlaut.mp3:" + QByteArray::number(i % 6) + "\r\n";
    }
    return f.write(out) == out.size();
}

inline void verdict(const char *what, bool met)
{
    std::printf("  %-60s %s\n", what, met ? "met" : "NOT MET");
}

} // namespace kiva::bench
