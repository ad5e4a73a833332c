// The MP3 findings report over hand-built scan states: every finding line,
// which of them count as problems, and the summary line, compared as whole
// texts.
#include "library/tags/mp3report.h"
#include "library/tags/mp3scan.h"

#include <QTest>
#include <QTextStream>

#include <functional>

using StateSetup = std::function<void(Mp3ScanState &)>;
// Checks the text that reportMp3Findings() writes and the problem count it leaves in the state,
// without scanning any file. A table row gives a frame count and a setup function; stateOf() turns
// them into a state, the report runs on it, and text and count are compared with the row. The
// metatype declaration lets such a function travel as a table column. A separate test passes a
// null stream and expects the count to stay as it was.
Q_DECLARE_METATYPE(StateSetup)

namespace {

// Indexes into frameCounters: three layers for each version, with MPEG 1 first, then 2, then 2.5.
// MPEG 2 Layer III is therefore 3 + 2 = 5.
constexpr int v1l1 = 0, v1l2 = 1, v1l3 = 2, v2l3 = 5;

// A clean MPEG 1 Layer III file of `frames` frames of 418 bytes with an
// ID3v2 tag, before the setup changes it.
Mp3ScanState stateOf(int frames, const StateSetup &setup)
{
    Mp3ScanState state;
    state.frameCounters[v1l3] = frames;
    state.id3v2Count = 1;
    state.mpegByteCount = 418LL * frames;
    state.firstFrameLength = 418;
    // The setup runs last, so it can override any of the defaults above, as the rows without tags
    // do with id3v2Count.
    setup(state);
    return state;
}

// Builds a line without an offset. The truncation finding carries one, so its row spells out the
// whole line instead.
QString warning(const QString &message)
{
    return QStringLiteral("WARNING: \"/m/t.mp3\": ") + message + QLatin1Char('\n');
}

QString summary(const QString &body)
{
    // The summary ends with an empty line, which separates the reports of several files. The other
    // lines end with a single newline.
    return QStringLiteral("INFO: \"/m/t.mp3\": ") + body + QStringLiteral("\n\n");
}

} // namespace

class Mp3ReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs findings_data() first and then findings() once per row.
    void findings_data();
    void findings();
    void noReportJudgesNothing();
};

void Mp3ReportTest::findings_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<StateSetup>("setup");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("problems");

    const auto nothing = [](Mp3ScanState &) {};
    const QString clean = summary(QStringLiteral("9000 MPEG frames (MPEG 1 Layer III),+ID3v2, CBR"));
    QTest::newRow("clean, ID3v2") << 9000 << StateSetup(nothing) << false << clean << 0;
    // The same state as the row above: quiet drops the summary, which leaves no text at all for a
    // clean file.
    QTest::newRow("clean, quiet") << 9000 << StateSetup(nothing) << true << QString() << 0;
    // This state also has no frames and no tags, yet neither of those warnings is expected: a
    // missing stream ends the report after its one line, without a summary and without counting a
    // problem.
    QTest::newRow("no stream: one line, nothing else")
        << 0 << StateSetup([](Mp3ScanState &s) { s.noStreamPosition = 0; s.id3v2Count = 0; }) << false
        << QStringLiteral("ERROR: \"/m/t.mp3\": Unknown file format\n") << 0;

    // A negative argument marks that count as absent from the header. The bitrate is set as
    // changing so that the rows show a VBR file whose header is present.
    auto xing = [](qint32 frames, qint64 bytes) {
        return StateSetup([frames, bytes](Mp3ScanState &s) {
            s.vbrHeaderPresent = true;
            s.vbrFramesPresent = frames >= 0;
            s.vbrFrames = frames;
            s.vbrBytesPresent = bytes >= 0;
            s.vbrBytes = qint32(bytes);
            s.bitrateChanged = true;
        });
    };
    const QString xingSummary = summary(QStringLiteral("9000 MPEG frames (MPEG 1 Layer III),+ID3v2, Xing header"));
    QTest::newRow("Xing counts its own frame") << 9000 << xing(9000, 418 * 9000) << false << xingSummary << 0;
    // A Xing header may leave out the frame that holds it: 8999 frames and 3761582 bytes pass for
    // 9000 frames and 3762000 bytes. The difference is one frame and the 418 bytes of
    // firstFrameLength.
    QTest::newRow("Xing leaves its frame out") << 9000 << xing(8999, 418 * 8999) << false << xingSummary << 0;
    QTest::newRow("Xing counts wrong")
        << 9000 << xing(9005, 1000) << false
        << warning(QStringLiteral("Wrong number of MPEG frames specified in Xing header (9005 instead of 9000)"))
               + warning(QStringLiteral("Wrong number of MPEG data bytes specified in Xing header (1000 instead of "
                                        "3762000)"))
               + xingSummary
        << 2;
    // The absent frame count is not compared, so one warning remains and one problem is counted.
    QTest::newRow("Xing with bytes only, wrong") << 9000 << xing(-1, 5) << false
                                                 << warning(QStringLiteral("Wrong number of MPEG data bytes specified "
                                                                           "in Xing header (5 instead of 3762000)"))
                                                        + xingSummary
                                                 << 1;
    // The same counts that a Xing header may carry, 8999 and 3761582, are wrong here, because the
    // allowance for the header's own frame does not extend to VBRI.
    const StateSetup vbri = [](Mp3ScanState &s) {
        s.vbrHeaderPresent = true;
        s.vbrHeaderIsXing = false;
        s.vbrFramesPresent = s.vbrBytesPresent = true;
        s.vbrFrames = 8999;
        s.vbrBytes = 418 * 9000 - 418;
        s.bitrateChanged = true;
    };
    QTest::newRow("VBRI must count every frame and byte")
        << 9000 << vbri << false
        << warning(QStringLiteral("Wrong number of MPEG frames specified in VBRI header (8999 instead of 9000)"))
               + warning(QStringLiteral("Wrong number of MPEG data bytes specified in VBRI header (3761582 instead of "
                                        "3762000)"))
               + summary(QStringLiteral("9000 MPEG frames (MPEG 1 Layer III),+ID3v2, VBRI header"))
        << 2;
    // A warning in the text is not automatically a problem: this one is printed, but the expected
    // count stays 0.
    QTest::newRow("VBR without a header")
        << 9000 << StateSetup([](Mp3ScanState &s) { s.bitrateChanged = true; }) << false
        << warning(QStringLiteral("VBR detected, but no VBR header is present. Seeking may not work properly."))
               + summary(QStringLiteral("9000 MPEG frames (MPEG 1 Layer III),+ID3v2, no VBR header"))
        << 0;
    // Three warnings and still no problem counted. With more than one kind of frame the summary
    // lists the nine counters instead of naming the single kind.
    QTest::newRow("5 V1L3 and 3 V2L3, no tags")
        << 5 << StateSetup([](Mp3ScanState &s) { s.frameCounters[v2l3] = 3; s.id3v2Count = 0; }) << false
        << warning(QStringLiteral("Too few MPEG frames (it's unlikely that this is a MPEG audio file)"))
               + warning(QStringLiteral("Different MPEG versions or layers in one file. See related INFO message for "
                                        "details."))
               + warning(QStringLiteral("No supported tags in the file"))
               + summary(QStringLiteral("8 MPEG frames (0 V1L1, 0 V1L2, 5 V1L3, 0 V2L1, 0 V2L2, 3 V2L3, 0 V2.5L1, "
                                        "0 V2.5L2, 0 V2.5L3),no tags, CBR"))
        << 0;
    // The count starts at 1, as if the scan had already found something, and the report adds to
    // it. Six warnings follow, but the one about different versions adds nothing, as in the row
    // before, so 1 + 5 gives 6. Three frames with a wrong CRC make one problem, not three. Offset
    // 300 is printed as 0x12c, and the frames sum to 100 + 2 + 1 = 103.
    QTest::newRow("every counted finding")
        << 100
        << StateSetup([](Mp3ScanState &s) {
               s.riffPosition = 0;
               s.truncationPosition = 300;
               s.wrongCrcSeen = s.anyFrameProtected = true;
               s.wrongCrcCount = 3;
               s.frameCounters[v1l2] = 2;
               s.frameCounters[v1l1] = 1;
               s.apeCount = 2;
               s.id3v1Count = 1;
               s.id3v2Count = 0;
               s.problemCount = 1;
           })
        << false
        << warning(QStringLiteral("This is a RIFF file, not MPEG stream"))
               + QStringLiteral("WARNING: \"/m/t.mp3\" (offset 0x12c): It seems that file is truncated or there is "
                                "garbage at the end of the file\n")
               + warning(QStringLiteral("Wrong CRC in 3 frames"))
               + warning(QStringLiteral("Non-layer-III frame encountered. See related INFO message for details."))
               + warning(QStringLiteral("Different MPEG versions or layers in one file. See related INFO message for "
                                        "details."))
               + warning(QStringLiteral("Several APEv2 tags in one file. See related INFO message for details."))
               + summary(QStringLiteral("103 MPEG frames (1 V1L1, 2 V1L2, 100 V1L3, 0 V2L1, 0 V2L2, 0 V2L3, 0 V2.5L1, "
                                        "0 V2.5L2, 0 V2.5L3),3 tags (1 ID3v1, 0 ID3v2, 2 APEv2), CBR, CRC"))
        << 6;
    // Without noStreamPosition, zero frames still get the full report. Tags that occur once are
    // joined with plus signs; the counted list in the row above appears when a kind is repeated.
    QTest::newRow("no frames, every tag")
        << 0 << StateSetup([](Mp3ScanState &s) { s.id3v1Count = 1; s.apeCount = 1; }) << false
        << warning(QStringLiteral("Too few MPEG frames (it's unlikely that this is a MPEG audio file)"))
               + summary(QStringLiteral("No MPEG frames, +ID3v1+ID3v2+APEv2, CBR"))
        << 0;
}

void Mp3ReportTest::findings()
{
    QFETCH(int, frames);
    QFETCH(StateSetup, setup);
    QFETCH(bool, quiet);
    QFETCH(QString, report);
    QFETCH(int, problems);

    // Not const, because the report adds its findings to problemCount.
    Mp3ScanState state = stateOf(frames, setup);
    QString text;
    QTextStream stream(&text);
    reportMp3Findings(&stream, QStringLiteral("/m/t.mp3"), state, quiet);
    stream.flush();
    QCOMPARE(text, report);
    QCOMPARE(state.problemCount, problems);
}

void Mp3ReportTest::noReportJudgesNothing()
{
    // Five bytes as a truncation position would count as a problem in a written report. With a
    // null stream the 2 from before must remain.
    Mp3ScanState state = stateOf(3, [](Mp3ScanState &s) { s.truncationPosition = 5; s.problemCount = 2; });
    reportMp3Findings(nullptr, QStringLiteral("/m/t.mp3"), state, false);
    QCOMPARE(state.problemCount, 2);
}

// The class is declared in a .cpp file, so the moc output has to be included below for Q_OBJECT to
// link.
QTEST_MAIN(Mp3ReportTest)
#include "tst_mp3report.moc"
