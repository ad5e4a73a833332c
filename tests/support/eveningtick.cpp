#include "eveningtick.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <chrono>

namespace {

constexpr int tickMs = 10;
constexpr auto watchSleep = std::chrono::milliseconds(5);

} // namespace

EveningTick::EveningTick(const QString &connection)
    : connectionName(connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection)
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(tickMs);
    connect(&timer, &QTimer::timeout, this, &EveningTick::tick);
}

EveningTick::~EveningTick()
{
    stop();
}

void EveningTick::start()
{
    longest = 0;
    runs = 0;
    failures = 0;
    stall = 0;
    watching = true;
    stallWatch = std::thread([this] { watchStalls(); });
    sinceLast.start();
    timer.start();
}

// The gap is measured once the write is done: a write that waited for the
// lock is a tick that came late.
void EveningTick::stop()
{
    if (!timer.isActive())
        return;
    timer.stop();
    longest = std::max(longest, sinceLast.elapsed());
    watching = false;
    stallWatch.join();
}

void EveningTick::tick()
{
    QSqlQuery store(QSqlDatabase::database(connectionName));
    store.prepare(QStringLiteral("INSERT OR REPLACE INTO currqueue VALUES (0,?)"));
    store.addBindValue(QStringLiteral("1,2,3"));
    if (!store.exec())
        ++failures;
    ++runs;
    longest = std::max(longest, sinceLast.elapsed());
    sinceLast.start();
}

bool EveningTick::timingChecked()
{
    return qEnvironmentVariableIsSet("CORVESSA_TIMING_CHECKS");
}

void EveningTick::print(const char *work) const
{
    qInfo("%s: longest pause of the window's thread %lld ms (%lld ms beyond the machine's own stalls), %d ticks",
          work, longestGapMs(), longestOwnGapMs(), ticks());
}

void EveningTick::watchStalls()
{
    using Clock = std::chrono::steady_clock;
    while (watching) {
        const auto before = Clock::now();
        std::this_thread::sleep_for(watchSleep);
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before - watchSleep);
        stall = std::max<qint64>(stall, late.count());
    }
}
