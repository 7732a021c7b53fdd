#include "SerialNmeaGeolocation.h"

#include "core/SignalWait.h"

#include <QDebug>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

namespace talvo {

namespace {

// Collects the fixes of one wait on the port and says when the wait is over.
class FixCollector : public QObject
{
    Q_OBJECT

public:
    FixCollector(QSerialPort& port, std::shared_ptr<Clock> clock, std::chrono::milliseconds limit)
        : m_port(port), m_clock(std::move(clock))
    {
        m_pause.setSingleShot(true);
        m_pause.setInterval(SerialNmeaGeolocation::epochPauseMs);
        connect(&m_pause, &QTimer::timeout, this, [this] { take(m_reader.flush()); });
        m_limit.setSingleShot(true);
        m_limit.setTimerType(Qt::PreciseTimer);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(); });
        connect(&m_port, &QSerialPort::readyRead, this, &FixCollector::onReadyRead);
        connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            // An unplugged receiver: what was seen so far is all there is.
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                qDebug() << "the GPS port failed:" << m_port.errorString();
                finish();
            }
        });
        m_limit.start(int(limit.count()));
    }

    const std::optional<NmeaFix>& best() const { return m_best; }
    bool isFinished() const { return m_finished; }
    int checksumErrors() const { return m_reader.checksumErrors(); }

signals:
    void finished();

private:
    void onReadyRead()
    {
        while (!m_finished && m_port.canReadLine()) {
            take(m_reader.addLine(m_port.readLine(), m_clock->now()));
        }
        if (!m_finished) {
            m_pause.start();
        }
    }

    void take(std::optional<NmeaFix> fix)
    {
        if (!fix || m_finished) {
            return;
        }
        if (fix->simulated) {
            // Shown to the user as what it is, never mistaken for a real position.
            m_best = fix;
            finish();
            return;
        }
        if (!fix->isUsable()) {
            return;
        }
        if (!m_best || fix->accuracyMeters < m_best->accuracyMeters) {
            m_best = fix;
        }
        if (m_best->accuracyMeters <= SerialNmeaGeolocation::goodEnoughMeters) {
            finish();
        }
    }

    void finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_pause.stop();
        m_limit.stop();
        emit finished();
    }

    QSerialPort& m_port;
    std::shared_ptr<Clock> m_clock;
    NmeaFixReader m_reader;
    QTimer m_pause;
    QTimer m_limit;
    std::optional<NmeaFix> m_best;
    bool m_finished = false;
};

} // namespace

SerialNmeaGeolocation::SerialNmeaGeolocation(QString portName, int baudRate, std::function<bool()> openSettings,
                                             std::shared_ptr<Clock> clock)
    : m_portName(std::move(portName))
    , m_baudRate(baudRate > 0 ? baudRate : defaultBaudRate)
    , m_openSettings(std::move(openSettings))
    , m_clock(clock ? std::move(clock) : Clock::system())
{
}

SerialNmeaGeolocation::PortState SerialNmeaGeolocation::tryOpen() const
{
    QSerialPort port(m_portName);
    if (port.open(QIODevice::ReadOnly)) {
        port.close();
        return PortState::opens;
    }
    return port.error() == QSerialPort::PermissionError ? PortState::forbidden : PortState::missing;
}

QCoro::Task<bool> SerialNmeaGeolocation::isLocationServiceEnabled()
{
    // A port the user may not open is still a receiver that is there; the permission check says the rest.
    co_return tryOpen() != PortState::missing;
}

QCoro::Task<LocationPermission> SerialNmeaGeolocation::checkPermission()
{
    // Only the system's device settings (or the port's owner) can let the program open a forbidden port.
    co_return tryOpen() == PortState::forbidden ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<LocationPermission> SerialNmeaGeolocation::requestPermission()
{
    co_return co_await checkPermission();
}

QCoro::Task<bool> SerialNmeaGeolocation::isApproximateOnly()
{
    co_return false;
}

QCoro::Task<std::optional<PositionFix>> SerialNmeaGeolocation::currentPosition(std::chrono::milliseconds limit)
{
    auto port = std::make_unique<QSerialPort>(m_portName);
    port->setBaudRate(m_baudRate);
    if (!port->open(QIODevice::ReadOnly)) {
        qDebug() << "cannot open the GPS port" << m_portName << ":" << port->errorString();
        co_return std::nullopt;
    }
    port->setBaudRate(m_baudRate);
    // Sentences already waiting in the port belong to an earlier moment.
    port->clear(QSerialPort::Input);
    auto collector = std::make_unique<FixCollector>(*port, m_clock, limit);
    co_await nextSignal(collector.get(), &FixCollector::finished);
    std::optional<NmeaFix> best = collector->best();
    if (collector->checksumErrors() > 0) {
        qDebug() << "the GPS port sent" << collector->checksumErrors() << "sentences with a wrong checksum";
    }
    // Both go once the signal that resumed us has returned.
    collector.release()->deleteLater();
    port->close();
    port.release()->deleteLater();
    if (!best) {
        co_return std::nullopt;
    }
    PositionFix fix;
    fix.latitude = best->latitude;
    fix.longitude = best->longitude;
    fix.accuracyMeters = best->accuracyMeters;
    fix.time = best->time;
    fix.simulated = best->simulated;
    co_return fix;
}

QCoro::Task<bool> SerialNmeaGeolocation::openAppSettings()
{
    co_return m_openSettings && m_openSettings();
}

QCoro::Task<bool> SerialNmeaGeolocation::openLocationSettings()
{
    co_return m_openSettings && m_openSettings();
}

} // namespace talvo

#include "SerialNmeaGeolocation.moc"
