#include "eveningtick.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

namespace {

constexpr int tickMs = 10;
// A layout posts more events while it is carried out.
constexpr int settlePasses = 3;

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
    for (int pass = 0; pass < settlePasses; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    longest = 0;
    longestOwn = 0;
    runs = 0;
    failures = 0;
    schedStatFile = QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid());
    delayAtLast = runQueueDelayNs();
    sinceLast.start();
    timer.start();
}

void EveningTick::stop()
{
    if (!timer.isActive())
        return;
    timer.stop();
    endGap();
}

void EveningTick::tick()
{
    QSqlQuery store(QSqlDatabase::database(connectionName));
    store.prepare(QStringLiteral("INSERT OR REPLACE INTO currqueue VALUES (0,?)"));
    store.addBindValue(QStringLiteral("1,2,3"));
    if (!store.exec())
        ++failures;
    ++runs;
    endGap();
}

// The gap is measured once the write is done: a write that waited for the
// lock is a tick that came late.
void EveningTick::endGap()
{
    const qint64 gap = sinceLast.restart();
    const qint64 delay = runQueueDelayNs();
    longest = std::max(longest, gap);
    longestOwn = std::max(longestOwn, gap - (delay - delayAtLast) / 1000000);
    delayAtLast = delay;
}

// The second of the three numbers: nanoseconds spent ready to run while
// another thread had the processor.
qint64 EveningTick::runQueueDelayNs() const
{
    QFile stat(schedStatFile);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

bool EveningTick::measuredElsewhere()
{
    return qEnvironmentVariableIsSet("CORVESSA_PAUSES_MEASURED_ALONE");
}

void EveningTick::print(const char *work) const
{
    qInfo("%s: longest pause of the window's thread %lld ms (%lld ms without waits for a processor), %d ticks",
          work, longestGapMs(), longestOwnGapMs(), ticks());
}
