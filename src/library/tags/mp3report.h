#pragma once

#include <QString>

class QTextStream;
struct Mp3ScanState;

// Judges a filled scan state: writes one report line per finding, raises the
// state's problem count for the faults a rebuild mends, and (unless `quiet`)
// ends with the file's summary line and an empty line. Lines are in English
// and never translated. Without a report nothing is judged.
void reportMp3Findings(QTextStream *report, const QString &name, Mp3ScanState &state, bool quiet);
