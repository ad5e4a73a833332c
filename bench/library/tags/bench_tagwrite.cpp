// Writing a tag into a big file: the program's writer (a copy in the file's
// folder, changed, read back, synced and renamed over the file) against a
// bare in-place TagLib save of an identical copy, and against that save plus
// a bare copy with fdatasync (the least a crash-safe write costs), in the
// same run. Once with a tag that fits its padding, once with one that grows.
//
//   bench_tagwrite [rounds, default 5]
#include "library/tags/id3access.h"
#include "library/tags/tagfilerewrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <taglib/flacfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

using Step = TagFileRewrite::Step;

// Waits up to ten minutes (600,000 ms). A program that cannot be started takes the same failure
// path, as waitForFinished() then returns false.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// About 12 MB of MP3 (300 s at 320 kbit/s) and 25 MB of FLAC (noise, which
// does not compress), each with a small tag.
bool makeSources(const QTemporaryDir &folder, QString &mp3, QString &flac)
{
    // The paths are handed out before the tools run, and the && chain stops at the first failure,
    // because lame and flac read the WAV file that the sox call before them wrote.
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    const QString noise = folder.filePath(QStringLiteral("noise.wav"));
    mp3 = folder.filePath(QStringLiteral("big.mp3"));
    flac = folder.filePath(QStringLiteral("big.flac"));
    return run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("2"), tone, QStringLiteral("synth"),
                                       QStringLiteral("300"), QStringLiteral("pinknoise"), QStringLiteral("vol"),
                                       QStringLiteral("0.3")})
        && run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("320"),
                                        QStringLiteral("--tt"), QStringLiteral("Grande"), tone, mp3})
        && run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("2"), noise, QStringLiteral("synth"),
                                       QStringLiteral("145"), QStringLiteral("whitenoise"), QStringLiteral("vol"),
                                       QStringLiteral("0.5")})
        && run(QStringLiteral("flac"), {QStringLiteral("--silent"), QStringLiteral("-T"),
                                        QStringLiteral("TITLE=Grande"), QStringLiteral("-o"), flac, noise});
}

// A fresh copy of the source, on the disk before anything is timed.
bool freshCopy(const QString &source, const QString &target)
{
    // QFile::copy() refuses to overwrite, so the copy left by the previous round has to go. In the
    // first round there is nothing to remove, and the result is ignored.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    // The sync pushes the copy's dirty pages out now; otherwise their writing could fall into the
    // timed part and be charged to the save. A read-only descriptor is enough for fsync on Linux.
    const int fd = open(QFile::encodeName(target).constData(), O_RDONLY);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    return synced;
}

// The end of the name selects the TagLib class: ".mp3" means MPEG, anything else is opened as
// FLAC. The working copies therefore have to keep the source's suffix.
bool bareSave(const QString &path, const QString &comment)
{
    const QByteArray name = QFile::encodeName(path);
    const TagLib::String text(comment.toStdString(), TagLib::String::UTF8);
    if (path.endsWith(QLatin1String(".mp3"))) {
        TagLib::MPEG::File file(name.constData());
        file.tag()->setComment(text);
        return file.save();
    }
    TagLib::FLAC::File file(name.constData());
    file.tag()->setComment(text);
    return file.save();
}

bool bareCopyWithSync(const QString &path, const QString &copy)
{
    const int from = open(QFile::encodeName(path).constData(), O_RDONLY);
    const int to = open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool copied = from >= 0 && to >= 0;
    // copy_file_range may copy less than it was asked for, so the loop goes on with the rest. A
    // result of 0 or -1 clears copied and ends it, which also keeps a file that shrank meanwhile
    // from looping forever.
    for (off_t left = copied ? QFileInfo(path).size() : 0; copied && left > 0;) {
        const ssize_t count = copy_file_range(from, nullptr, to, nullptr, size_t(left), 0);
        copied = count > 0;
        left -= count;
    }
    copied = copied && fdatasync(to) == 0;
    if (from >= 0)
        close(from);
    if (to >= 0)
        close(to);
    return copied;
}

// The time of the step boundaries of one rewrite, read through the test seam.
struct Stages
{
    std::array<double, 6> ms{};   // copy, TagLib, read-back, sync, rename, total
};

// Only work() is timed; prepare() runs before the clock starts. A failure of either returns -1,
// which no measured time can be, so callers test for a negative result.
double bestOf(int rounds, const std::function<bool()> &prepare, const std::function<bool()> &work)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        if (!prepare())
            return -1;
        QElapsedTimer clock;
        clock.start();
        if (!work())
            return -1;
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

// Linux gives ru_maxrss in KiB. It is the high-water mark of this process and never falls, so a
// later case also shows the peak of the cases before it; sox, lame and flac are separate processes
// and do not count.
long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool measure(const QString &label, const QString &source, const QString &comment, int rounds)
{
    // The suffix is repeated at the end: big.mp3 gets big.mp3.work.mp3 and big.mp3.ours.mp3, so
    // that the type can still be told from the name.
    const QString suffix = QFileInfo(source).suffix();
    const QString work = source + QStringLiteral(".work.") + suffix;
    const QString ours = source + QStringLiteral(".ours.") + suffix;
    const auto prepareOurs = [&] { return freshCopy(source, ours); };
    const auto prepareWork = [&] { return freshCopy(source, work); };

    Stages stages;
    Stages best;
    best.ms.fill(std::numeric_limits<double>::max());
    QElapsedTimer clock;
    Step last = Step::Done;
    double lastMark = 0;
    TagFileRewrite::faultSeam = [&](Step step) {
        const double now = clock.nsecsElapsed() / 1e6;
        // A step is reported when it begins, so the time since the last mark belongs to the step
        // before it. With Copy reported at 1 ms and Save at 9 ms, the Save call stores 8 ms as the
        // copy stage.
        const int index = last == Step::Copy ? 0 : last == Step::Save ? 1 : last == Step::ReadBack ? 2
                        : last == Step::Sync ? 3 : -1;
        if (index >= 0)
            stages.ms[size_t(index)] = now - lastMark;
        // Permission opens no stage of its own. The mark stays where it is, so its time counts
        // towards the stage under way, whose figure the next boundary overwrites with the full
        // length.
        if (step != Step::Permission) {
            last = step;
            lastMark = now;
        }
        return true;
    };
    double writer = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        if (!prepareOurs())
            return false;
        // Done stands for "no stage open": the first step of the round then stores nothing,
        // instead of closing a stage left over from the previous round.
        last = Step::Done;
        clock.start();
        if (!Id3Access::writeComment(ours, comment)) {
            std::fprintf(stderr, "the writer failed on %s\n", qPrintable(ours));
            return false;
        }
        stages.ms[5] = clock.nsecsElapsed() / 1e6;
        // No later boundary closes the last stage, so it gets what remains between the last mark
        // and the writer's return: 30 ms in total with the mark at 28 ms leaves 2 ms.
        stages.ms[4] = stages.ms[5] - lastMark;
        // The stages are kept as a set from the fastest round rather than as the minimum of each,
        // so that they belong to the writer time printed with them.
        if (stages.ms[5] < writer) {
            writer = stages.ms[5];
            best = stages;
        }
    }
    // The seam refers to local variables of this function, so it is taken out once the rounds are
    // through.
    TagFileRewrite::faultSeam = nullptr;

    const double inPlace = bestOf(rounds, prepareWork, [&] { return bareSave(work, comment); });
    const QString copy = work + QStringLiteral(".copy");
    // The synced copy and the save are timed as one piece of work, and the save starts only if the
    // copy succeeded. The copy stays between rounds; O_TRUNC empties it each time.
    const double crashSafe = bestOf(rounds, prepareWork, [&] { return bareCopyWithSync(work, copy) && bareSave(work, comment); });
    if (inPlace < 0 || crashSafe < 0) {
        std::fprintf(stderr, "a bare save failed on %s\n", qPrintable(work));
        return false;
    }

    const char *name = qPrintable(label);
    std::printf("%s_file_size: %.1f MB\n", name, QFileInfo(source).size() / 1e6);
    std::printf("%s_writer: %.2f ms\n", name, writer);
    std::printf("%s_bare_inplace_save: %.2f ms\n", name, inPlace);
    std::printf("%s_bare_save_plus_synced_copy: %.2f ms\n", name, crashSafe);
    // Above 1 the program's writer is the slower one: 30 ms against 10 ms prints 3.00 x.
    std::printf("%s_writer_vs_inplace: %.2f x\n", name, writer / inPlace);
    std::printf("%s_writer_vs_synced_copy: %.2f x\n", name, writer / crashSafe);
    const char *stageNames[] = {"copy", "taglib", "readback", "sync", "rename"};
    // Index 5, the total, is left out, as it was already printed as the writer's time.
    for (size_t i = 0; i < 5; ++i)
        std::printf("%s_stage_%s: %.2f ms\n", name, stageNames[i], best.ms[i]);
    std::printf("%s_peak_rss: %ld KiB\n", name, peakKiB());
    std::fflush(stdout);
    QFile::remove(work);
    QFile::remove(copy);
    QFile::remove(ours);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // atoi() gives 0 for text that is no number; the lower bound of 1 makes sure that there is a
    // best round to report.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The folder lies under the current directory, so the place the program is started from
    // decides which disk is measured.
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench_tagwrite-XXXXXX"));
    QString mp3;
    QString flac;
    if (!folder.isValid() || !makeSources(folder, mp3, flac))
        return 1;
    // The sources get a padded tag of their own first: a short comment then
    // fits, a long one does not.
    if (!bareSave(mp3, QStringLiteral("x")) || !bareSave(flac, QStringLiteral("x")))
        return 1;
    const QString fits = QStringLiteral("Milonga de mis amores");
    const QString grows(20000, QLatin1Char('c'));
    std::printf("rounds: %d (best of)\n", rounds);
    // Each case works on copies, so both sources keep the comment "x" and the growing case starts
    // from the same tag as the fitting one. The first failure skips the remaining cases.
    const bool measured = measure(QStringLiteral("mp3_tag_fits"), mp3, fits, rounds)
        && measure(QStringLiteral("mp3_tag_grows"), mp3, grows, rounds)
        && measure(QStringLiteral("flac_tag_fits"), flac, fits, rounds)
        && measure(QStringLiteral("flac_tag_grows"), flac, grows, rounds);
    return measured ? 0 : 1;
}
