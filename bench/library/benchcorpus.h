#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>

class TestLibrary;

// What the library benchmarks generate for themselves.
namespace BenchCorpus {

// Adds `count` made-up tracks to table tracks in one transaction, spread
// over folders below `folder` and over a few dozen genres.
bool addTracks(QSqlDatabase db, int count, const QString &folder);

// The name of the benchmarks' import table number `number`, in the order
// of their numbers.
QString importTable(int number);

// Opens `library` with the number of made-up tracks named by the benchmark's
// first argument (at least 1,000; 100,000 without one) below "/music";
// returns that number, or 0 after saying what failed.
int openTrackLibrary(TestLibrary &library, int argc, char *argv[]);

// Writes `count` small tagged audio files (copies of the generated test
// fixtures with tags of their own) into `perFolder`-sized sub-folders of
// `folder`; returns their paths, empty when a file could not be made.
QStringList makeAudioFiles(const QString &folder, int count, int perFolder);

// Peak resident memory of this process so far.
long peakMemoryKiB();

// The shortest of several timings.
struct Best
{
    qint64 ns = std::numeric_limits<qint64>::max();
    void take(qint64 value) { ns = std::min(ns, value); }
    double ms() const { return double(ns) / 1e6; }
};

// How long `work` took, in nanoseconds.
qint64 timed(const std::function<void()> &work);

// The processor time this thread spent on `work`, in nanoseconds: on a busy
// machine the wall clock also counts the time other programs held the
// processor.
qint64 processorTime(const std::function<void()> &work);

// The best wall-clock and processor times of several runs.
struct BestTimes
{
    Best wall;
    Best processor;

    void take(const std::function<void()> &work);
};

// Prints both timings and their ratio in wall-clock and in processor time,
// as "name", "name_against" and "name_vs_against" lines.
void printComparison(const char *name, const BestTimes &measured, const char *against, const BestTimes &reference);

} // namespace BenchCorpus
