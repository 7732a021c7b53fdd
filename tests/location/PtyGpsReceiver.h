#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTimer>

#include <optional>

namespace talvo::test {

// A GPS receiver on the far side of a pseudo-terminal pair: the program opens portName() as its serial port,
// and the receiver writes the sentences of one epoch every interval until told otherwise.
class PtyGpsReceiver
{
public:
    PtyGpsReceiver();
    ~PtyGpsReceiver();
    PtyGpsReceiver(const PtyGpsReceiver&) = delete;
    PtyGpsReceiver& operator=(const PtyGpsReceiver&) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString portName() const { return m_portName; }

    struct Line
    {
        QByteArray body; // between "$" and "*", its time field written as TIME
        bool corrupt = false;
    };

    // The epoch written again and again, one second later each time; an empty list: the receiver is silent.
    void setEpoch(QList<Line> lines) { m_epoch = std::move(lines); }
    void start(int intervalMs = 200);
    void stop();
    void writeRaw(const QByteArray& bytes);

    // "$" + body + "*HH" with its checksum.
    static QByteArray sentence(const QByteArray& body);
    // The same with a checksum that does not match.
    static QByteArray corrupted(const QByteArray& body);

    // An epoch at 33.3152 N 44.4219 E with the given GGA quality, satellites and HDOP, an RMC, and a GST when
    // sigma is given (latitude and longitude standard deviations in metres). The first is at 09:15:02 UTC on
    // 1 March 2026.
    static QList<Line> epoch(int quality, int satellites, double hdop, std::optional<double> sigmaLatitude = {},
                                   std::optional<double> sigmaLongitude = {});

private:
    int m_master = -1;
    QString m_portName;
    QList<Line> m_epoch;
    int m_written = 0;
    QTimer m_timer;
};

} // namespace talvo::test
