/*
 * Simulates a serial GPS receiver through a pseudo-terminal. The constructor opens the master side
 * and publishes the slave's device name. A timer then writes the current epoch to the master as
 * checksummed sentences on each tick. epoch() builds the bodies that setEpoch() hands to that
 * timer.
 */
#include "PtyGpsReceiver.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

namespace talvo::test {

PtyGpsReceiver::PtyGpsReceiver()
{
    // O_NOCTTY keeps the terminal from becoming the process's controlling terminal, and O_NONBLOCK
    // lets writes return instead of blocking; grantpt and unlockpt must succeed before the slave
    // side can be opened.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        if (m_master >= 0) {
            ::close(m_master);
        }
        m_master = -1;
        return;
    }
    m_portName = QString::fromLocal8Bit(ptsname(m_master));
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Each tick advances the clock one second whatever the interval. On the first tick seconds
        // is 33302, giving 9, 15 and 2 and the text 091502.00.
        const int seconds = 9 * 3600 + 15 * 60 + 2 + m_written++;
        const QByteArray time = QByteArray::number(seconds / 3600).rightJustified(2, '0') +
                                QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') +
                                QByteArray::number(seconds % 60).rightJustified(2, '0') + ".00";
        for (const Line& line : m_epoch) {
            QByteArray body = line.body;
            body.replace("TIME", time);
            writeRaw((line.corrupt ? corrupted(body) : sentence(body)) + "\r\n");
        }
    });
}

PtyGpsReceiver::~PtyGpsReceiver()
{
    m_timer.stop();
    if (m_master >= 0) {
        ::close(m_master);
    }
}

void PtyGpsReceiver::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void PtyGpsReceiver::stop()
{
    m_timer.stop();
}

void PtyGpsReceiver::writeRaw(const QByteArray& bytes)
{
    if (m_master >= 0) {
        // A full buffer (nobody reading) only drops sentences, as a real line would.
        [[maybe_unused]] const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    }
}

QByteArray PtyGpsReceiver::sentence(const QByteArray& body)
{
    quint8 sum = 0;
    for (const char c : body) {
        // XOR of every byte between the dollar and the asterisk; for the body "A" the sum is 0x41,
        // giving "$A*41".
        sum ^= quint8(c);
    }
    return "$" + body + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

QByteArray PtyGpsReceiver::corrupted(const QByteArray& body)
{
    QByteArray line = sentence(body);
    // Swapping only the last hex digit between 0 and 1 guarantees it differs from the true
    // checksum.
    line[line.size() - 1] = line.at(line.size() - 1) == '0' ? '1' : '0';
    return line;
}

QList<PtyGpsReceiver::Line> PtyGpsReceiver::epoch(int quality, int satellites, double hdop, std::optional<double> sigmaLatitude,
                                        std::optional<double> sigmaLongitude)
{
    const QByteArray position = "3318.9120,N,04425.3140,E";
    QList<Line> lines;
    lines << Line{"GPGGA,TIME," + position + "," + QByteArray::number(quality) + "," +
                      QByteArray::number(satellites).rightJustified(2, '0') + "," + QByteArray::number(hdop, 'f', 1) +
                      ",41.0,M,-21.0,M,,"};
    lines << Line{"GPRMC,TIME," + QByteArray(quality > 0 ? "A" : "V") + "," + position + ",0.0,0.0,010326,,,A"};
    // GST is added only when both deviations are given; either one alone drops it.
    if (sigmaLatitude && sigmaLongitude) {
        lines << Line{"GPGST,TIME,3.1,2.0,1.5,30.0," + QByteArray::number(*sigmaLatitude, 'f', 1) + "," +
                      QByteArray::number(*sigmaLongitude, 'f', 1) + ",4.0"};
    }
    return lines;
}

} // namespace talvo::test
