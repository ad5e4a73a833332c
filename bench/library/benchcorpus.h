#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the library benchmarks generate for themselves.
namespace BenchCorpus {

// Adds `count` made-up tracks to table tracks in one transaction, spread
// over folders below `folder` and over a few dozen genres.
bool addTracks(QSqlDatabase db, int count, const QString &folder);

// Writes `count` small tagged audio files (copies of the generated test
// fixtures with tags of their own) into `perFolder`-sized sub-folders of
// `folder`; returns their paths, empty when a file could not be made.
QStringList makeAudioFiles(const QString &folder, int count, int perFolder);

// Peak resident memory of this process so far.
long peakMemoryKiB();

} // namespace BenchCorpus
