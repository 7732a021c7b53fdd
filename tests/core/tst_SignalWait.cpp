#include "core/SignalWait.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace talvo;
using namespace std::chrono_literals;

namespace {

class Emitter : public QObject
{
    Q_OBJECT

signals:
    void value(int number);
    void done();
};

struct Seen
{
    int resumes = 0;
    std::optional<int> value;
    bool ended = false;
};

// The frame of this coroutine is freed when it ends; a second resumption would run inside freed memory.
QCoro::Task<void> awaitValue(Emitter* emitter, std::shared_ptr<Seen> seen)
{
    seen->value = co_await nextSignal(emitter, &Emitter::value);
    ++seen->resumes;
    seen->ended = true;
}

QCoro::Task<void> awaitValueWithin(Emitter* emitter, std::chrono::milliseconds limit, std::shared_ptr<Seen> seen)
{
    seen->value = co_await nextSignal(emitter, &Emitter::value, limit);
    ++seen->resumes;
    seen->ended = true;
}

QCoro::Task<void> awaitDone(Emitter* emitter, std::shared_ptr<Seen> seen)
{
    co_await nextSignal(emitter, &Emitter::done);
    ++seen->resumes;
    seen->ended = true;
}

// Delivers the queued calls posted so far, and those they post in turn, without waiting on the clock.
void deliverQueuedCalls()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace

class TestSignalWait : public QObject
{
    Q_OBJECT

private slots:
    // Emitted again before the event loop delivered the first: the coroutine resumes once, with the first value,
    // and the later deliveries find it ended instead of resuming it again.
    void emissionsBeforeTheFirstDeliveryResumeOnce_data()
    {
        QTest::addColumn<int>("emissions");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void emissionsBeforeTheFirstDeliveryResumeOnce()
    {
        QFETCH(int, emissions);
        Emitter emitter;
        auto seen = std::make_shared<Seen>();
        auto task = awaitValue(&emitter, seen);
        QCOMPARE(seen->resumes, 0);
        for (int i = 1; i <= emissions; ++i) {
            emit emitter.value(i);
        }
        // Queued: nothing resumes inside the emit.
        QCOMPARE(seen->resumes, 0);
        QTRY_VERIFY(seen->ended);
        // A resume is a queued call: every one that the emissions could have caused is delivered here.
        deliverQueuedCalls();
        QCOMPARE(seen->resumes, 1);
        QCOMPARE(seen->value, std::optional<int>(1));
        emit emitter.value(99);
        deliverQueuedCalls();
        QCOMPARE(seen->resumes, 1);
    }

    void signalWithoutArgumentsResumes()
    {
        Emitter emitter;
        auto seen = std::make_shared<Seen>();
        auto task = awaitDone(&emitter, seen);
        emit emitter.done();
        emit emitter.done();
        QTRY_VERIFY(seen->ended);
        deliverQueuedCalls();
        QCOMPARE(seen->resumes, 1);
    }

    // Whichever comes first wins; the other, arriving later, resumes nothing.
    void limitAgainstEmission_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("emitFirst");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("emission first") << 200 << true << std::optional<int>(7);
        QTest::newRow("limit first") << 10 << false << std::optional<int>();
    }
    void limitAgainstEmission()
    {
        QFETCH(int, limitMs);
        QFETCH(bool, emitFirst);
        QFETCH(std::optional<int>, expected);
        Emitter emitter;
        auto seen = std::make_shared<Seen>();
        auto task = awaitValueWithin(&emitter, std::chrono::milliseconds(limitMs), seen);
        if (emitFirst) {
            emit emitter.value(7);
            emit emitter.value(8);
        }
        QTRY_VERIFY(seen->ended);
        QCOMPARE(seen->value, expected);
        emit emitter.value(9);
        QTest::qWait(limitMs + 50);
        QCOMPARE(seen->resumes, 1);
        QCOMPARE(seen->value, expected);
    }

    void senderAlreadyGoneDoesNotWait()
    {
        auto within = std::make_shared<Seen>();
        auto task = awaitValueWithin(static_cast<Emitter*>(nullptr), 10s, within);
        QVERIFY(within->ended);
        QCOMPARE(within->value, std::optional<int>());
        auto unlimited = std::make_shared<Seen>();
        auto other = awaitValue(nullptr, unlimited);
        QVERIFY(unlimited->ended);
        QCOMPARE(unlimited->value, std::optional<int>(0));
    }

    // An emission not yet delivered goes with its sender, so a coroutine of the sender never resumes after it.
    void senderGoneBeforeTheDeliveryEndsAtTheLimit()
    {
        auto emitter = std::make_unique<Emitter>();
        auto seen = std::make_shared<Seen>();
        auto task = awaitValueWithin(emitter.get(), 20ms, seen);
        emit emitter->value(3);
        emitter.reset();
        QTRY_VERIFY(seen->ended);
        QCOMPARE(seen->value, std::optional<int>());
        QCOMPARE(seen->resumes, 1);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_SignalWait.moc"
