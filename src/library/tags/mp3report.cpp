/*
 * Turns the result of a finished scan into warnings and one summary line. The checks run in a
 * fixed order on the shared scan state, and those that count as problems raise its problemCount,
 * which the caller reads afterwards to decide on a rebuild. Other warnings are only written. The
 * summary comes last and changes nothing.
 */
#include "mp3report.h"

#include "mp3scan.h"

#include <QTextStream>

namespace {

// Indexed like frameCounters: three layers for each MPEG version, so index 5 is MPEG 2 Layer III.
// Both name tables and the modulo test in hasLayer1Or2 depend on this order.
const char *const kindNames[9] = {"MPEG 1 Layer I",  "MPEG 1 Layer II",  "MPEG 1 Layer III",
                                  "MPEG 2 Layer I",  "MPEG 2 Layer II",  "MPEG 2 Layer III",
                                  "MPEG 2.5 Layer I", "MPEG 2.5 Layer II", "MPEG 2.5 Layer III"};
// Each name brings its own leading space and separator; the last has no comma because the closing
// bracket follows it.
const char *const kindShortNames[9] = {" V1L1, ", " V1L2, ", " V1L3, ", " V2L1, ", " V2L2, ",
                                       " V2L3, ", " V2.5L1, ", " V2.5L2, ", " V2.5L3"};

// Writes a warning; `counts` raises the problem count.
void warn(QTextStream *report, const QString &name, Mp3ScanState &state, const QString &message, bool counts,
          qint64 offset = -1)
{
    writeMp3Message(report, Mp3MessageKind::Warning, name, message, offset);
    if (counts)
        ++state.problemCount;
}

// `found` is the number the header states and `expected` the one counted in the stream: a header
// saying 100 for 120 frames gives "(100 instead of 120)".
QString countMismatch(const char *what, const char *header, qint64 found, qint64 expected)
{
    return QStringLiteral("Wrong number of MPEG %1 specified in %2 header (%3 instead of %4)")
        .arg(QLatin1String(what), QLatin1String(header))
        .arg(found)
        .arg(expected);
}

// Compares the totals in the VBR header with those counted, testing only the fields the header
// carries.
void judgeVbrHeader(QTextStream *report, const QString &name, Mp3ScanState &state)
{
    if (!state.vbrHeaderPresent)
        return;
    const int total = state.totalFrames();
    if (state.vbrHeaderIsXing) {
        // A Xing header sits in a frame of its own, which may or may not be included in its
        // totals. With 500 frames counted, both 500 and 499 pass and 498 is reported; the byte
        // total gets the same leeway by the length of the first frame.
        if (state.vbrFramesPresent && state.vbrFrames != total && state.vbrFrames != total - 1)
            warn(report, name, state, countMismatch("frames", "Xing", state.vbrFrames, total), true);
        if (state.vbrBytesPresent && state.vbrBytes != state.mpegByteCount
            && state.vbrBytes != state.mpegByteCount - state.firstFrameLength)
            warn(report, name, state, countMismatch("data bytes", "Xing", state.vbrBytes, state.mpegByteCount), true);
        return;
    }
    // A VBRI header gets no such leeway: its totals must match exactly.
    if (state.vbrFramesPresent && state.vbrFrames != total)
        warn(report, name, state, countMismatch("frames", "VBRI", state.vbrFrames, total), true);
    if (state.vbrBytesPresent && state.vbrBytes != state.mpegByteCount)
        warn(report, name, state, countMismatch("data bytes", "VBRI", state.vbrBytes, state.mpegByteCount), true);
}

bool hasLayer1Or2(const Mp3ScanState &state)
{
    for (int kind = 0; kind < 9; ++kind) {
        // The remainder is 0 for Layer I, 1 for Layer II and 2 for Layer III, whatever the
        // version.
        if (kind % 3 != 2 && state.frameCounters[kind] > 0)
            return true;
    }
    return false;
}

QString framesSummary(const Mp3ScanState &state)
{
    const int total = state.totalFrames();
    if (total == 0)
        return QStringLiteral("No MPEG frames, ");
    QString text = QString::number(total) + QStringLiteral(" MPEG frames (");
    for (int kind = 0; kind < 9; ++kind) {
        // With several kinds all nine counters are listed, zeros included, as in "0 V1L1, 0 V1L2,
        // 10 V1L3, ...". A single kind gets its long name without a count, as the total already
        // gives it: "500 MPEG frames (MPEG 1 Layer III),".
        if (state.frameKinds() >= 2)
            text += QString::number(state.frameCounters[kind]) + QLatin1String(kindShortNames[kind]);
        else if (state.frameCounters[kind] > 0)
            text += QLatin1String(kindNames[kind]);
    }
    return text + QStringLiteral("),");
}

QString tagsSummary(const Mp3ScanState &state)
{
    const int tags = state.id3v1Count + state.id3v2Count + state.apeCount;
    if (tags == 0)
        return QStringLiteral("no tags");
    // Numbers appear only when some kind occurs more than once: one ID3v1 and two ID3v2 tags give
    // "3 tags (1 ID3v1, 2 ID3v2, 0 APEv2)", while one of each gives "+ID3v1+ID3v2".
    if (state.id3v1Count > 1 || state.id3v2Count > 1 || state.apeCount > 1) {
        return QStringLiteral("%1 tags (%2 ID3v1, %3 ID3v2, %4 APEv2)")
            .arg(tags)
            .arg(state.id3v1Count)
            .arg(state.id3v2Count)
            .arg(state.apeCount);
    }
    QString text;
    if (state.id3v1Count > 0)
        text += QStringLiteral("+ID3v1");
    if (state.id3v2Count > 0)
        text += QStringLiteral("+ID3v2");
    if (state.apeCount > 0)
        text += QStringLiteral("+APEv2");
    return text;
}

QString bitrateSummary(const Mp3ScanState &state)
{
    // Only a bitrate change seen in the frames counts as VBR, so a steady stream is called CBR
    // even if it carries a VBR header.
    if (!state.bitrateChanged)
        return QStringLiteral("CBR");
    if (!state.vbrHeaderPresent)
        return QStringLiteral("no VBR header");
    return state.vbrHeaderIsXing ? QStringLiteral("Xing header") : QStringLiteral("VBRI header");
}

void writeSummary(QTextStream &report, const QString &name, const Mp3ScanState &state)
{
    report << "INFO: \"" << name << "\": " << framesSummary(state) << tagsSummary(state) << ", "
           << bitrateSummary(state);
    if (state.anyFrameProtected)
        report << ", CRC";
    report << "\n\n";
}

} // namespace

void reportMp3Findings(QTextStream *report, const QString &name, Mp3ScanState &state, bool quiet)
{
    // Without a report none of the checks below run, and problemCount stays as the scan left it.
    // Past this point `report` is not null, which writeSummary relies on.
    if (!report)
        return;
    // Without a stream the remaining checks would have nothing to judge, so this error stands
    // alone, with no summary even when `quiet` is false.
    if (state.noStreamPosition >= 0) {
        writeMp3Message(report, Mp3MessageKind::Error, name, QStringLiteral("Unknown file format"), -1);
        return;
    }
    // Passing false makes this a remark that cannot lead to a rebuild by itself.
    if (state.totalFrames() < 10)
        warn(report, name, state, QStringLiteral("Too few MPEG frames (it's unlikely that this is a MPEG audio file)"),
             false);
    if (state.riffPosition >= 0)
        warn(report, name, state, QStringLiteral("This is a RIFF file, not MPEG stream"), true);
    if (state.truncationPosition >= 0)
        warn(report, name, state,
             QStringLiteral("It seems that file is truncated or there is garbage at the end of the file"), true,
             state.truncationPosition);
    if (state.wrongCrcSeen)
        warn(report, name, state, QStringLiteral("Wrong CRC in %1 frames").arg(state.wrongCrcCount), true);
    judgeVbrHeader(report, name, state);
    // Seeking may suffer, but the stream itself is intact, so this is not counted as a problem.
    if (state.bitrateChanged && !state.vbrHeaderPresent)
        warn(report, name, state,
             QStringLiteral("VBR detected, but no VBR header is present. Seeking may not work properly."), false);
    if (hasLayer1Or2(state))
        warn(report, name, state,
             QStringLiteral("Non-layer-III frame encountered. See related INFO message for details."), true);
    if (state.frameKinds() > 1)
        warn(report, name, state,
             QStringLiteral("Different MPEG versions or layers in one file. See related INFO message for details."),
             false);
    if (state.apeCount > 1)
        warn(report, name, state, QStringLiteral("Several APEv2 tags in one file. See related INFO message for details."),
             true);
    if (state.id3v1Count == 0 && state.id3v2Count == 0 && state.apeCount == 0)
        warn(report, name, state, QStringLiteral("No supported tags in the file"), false);
    if (!quiet)
        writeSummary(*report, name, state);
}
