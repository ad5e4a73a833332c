/*
 * Writes a text crash dump when one of five fatal signals arrives, then lets the signal's default
 * action end the process. Whatever needs Qt or the heap is done beforehand: installCrashHandler
 * stores the dump type, the fixed texts and the folder in static buffers and atomics, and hooks
 * the signals last. On a crash, onCrash lets the first thread through to writeCrashDump, which
 * uses only those prepared values, stack buffers and direct system calls. Code reachable from
 * onCrash must stay free of allocation and locks, and that includes composeCrashDumpPath and
 * civilFromDays.
 */
#include "frame/crashhandler.h"

#include "frame/globals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int defaultDumpType = 0x1A25;
// Tested as a bit of the dump type to decide on the memory map; the default has it set, since
// 0x1A25 & 0x0800 is 0x0800.
constexpr int fullMemoryInfo = 0x0800;
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int maxFrames = 128;
constexpr int waitForOtherDumpSeconds = 5;

std::atomic<int> dumpType{defaultDumpType};
bool installed = false;

// The GUI thread prepares a new folder in the buffer not in use, then
// switches: a crash on another thread meanwhile reads a whole path.
char folderBuffers[2][PATH_MAX];
// Null means that no dump can be written; writeCrashDump then returns at once.
std::atomic<const char *> dumpFolder{nullptr};
std::atomic<long> utcOffsetSeconds{0};

char nameSuffix[64];      // "_(1709200618-1.6.8).dmp"
char reportHeader[160];   // the version lines at the top of the dump

// Zero until a thread crashes; never reset, because the process ends afterwards.
std::atomic<pid_t> crashingThread{0};
alignas(16) char alternateStack[64 * 1024];

// Plain copies of the C library's text helpers: those are not
// async-signal-safe by contract.
std::size_t textLength(const char *text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// Appends to a bounded buffer; false once the text no longer fits.
struct TextBuffer
{
    char *data;
    std::size_t size;
    std::size_t used = 0;
    bool fits = true;

    void append(const char *text, std::size_t length)
    {
        // The >= keeps one byte for the terminator: with size 128 and 120 used, 7 more characters
        // fit and 8 do not. A piece that does not fit is left out whole, and so is everything
        // after it.
        if (!fits || used + length >= size) {
            fits = false;
            return;
        }
        for (std::size_t i = 0; i < length; ++i)
            data[used++] = text[i];
        data[used] = '\0';
    }
    void append(const char *text) { append(text, textLength(text)); }
    // Digits come out lowest first and are then reversed; 5 with two minimum digits is collected
    // as "5", "0" and appended as "05". The do loop makes zero print as "0". The 24 places hold a
    // 64-bit value in base 10 or 16, but not in base 2.
    void appendNumber(unsigned long long value, int minimumDigits = 1, int base = 10)
    {
        char digits[24];
        int count = 0;
        do {
            const int digit = int(value % base);
            digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 || count < minimumDigits);
        char reversed[24];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        append(reversed, count);
    }
};

void writeAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= std::size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, textLength(text));
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void copyMemoryMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(maps, chunk, sizeof chunk)) > 0)
        writeAll(fd, chunk, std::size_t(got));
    ::close(maps);
}

void writeCrashDump(int signalNumber, const void *address)
{
    const char *folder = dumpFolder.load();
    char path[PATH_MAX];
    // The stored offset stands in for localtime(), which is not async-signal-safe.
    if (!folder || !composeCrashDumpPath(path, sizeof path, folder, ::time(nullptr) + utcOffsetSeconds.load()))
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    char line[128];
    TextBuffer facts{line, sizeof line};
    facts.append("Signal: ");
    facts.appendNumber(unsigned(signalNumber));
    facts.append(" ");
    facts.append(signalName(signalNumber));
    facts.append("\nAddress: 0x");
    facts.appendNumber(reinterpret_cast<std::uintptr_t>(address), 16, 16);
    facts.append("\nDump type: 0x");
    facts.appendNumber(unsigned(dumpType.load()), 1, 16);
    facts.append("\n");
    writeText(fd, reportHeader);
    writeText(fd, line);

    writeText(fd, "\nBacktrace:\n");
    void *frames[maxFrames];
    // This variant writes straight to the descriptor; backtrace_symbols() would allocate its
    // result.
    backtrace_symbols_fd(frames, backtrace(frames, maxFrames), fd);

    if (dumpType.load() & fullMemoryInfo) {
        writeText(fd, "\nMemory map:\n");
        copyMemoryMap(fd);
    }
    ::close(fd);
}

// Called from onCrash, where the signal is still blocked, so the raised one stays pending and
// takes effect once the handler returns.
void endByDefaultAction(int signalNumber)
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signalNumber, &standard, nullptr);
    ::raise(signalNumber);
}

// A second thread that crashes while the first writes waits for it: the
// first one ends the process once its dump is complete.
void waitForOtherDump()
{
    // 50 pauses of 100 ms; the limit lets the process end even if the first thread hangs in its
    // dump.
    for (int tenth = 0; tenth < waitForOtherDumpSeconds * 10; ++tenth) {
        const timespec pause{0, 100'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

void onCrash(int signalNumber, siginfo_t *info, void *)
{
    const auto self = pid_t(::syscall(SYS_gettid));
    pid_t first = 0;
    // On failure `first` receives the id of the thread that got here earlier. If that is this very
    // thread, writing the dump itself crashed, and waiting would only be waiting for itself.
    if (!crashingThread.compare_exchange_strong(first, self)) {
        if (first != self)
            waitForOtherDump();
        endByDefaultAction(signalNumber);
        return;
    }
    writeCrashDump(signalNumber, info ? info->si_addr : nullptr);
    endByDefaultAction(signalNumber);
}

// Cuts text that is too long and always terminates it; size must be at least 1.
void copyText(char *buffer, std::size_t size, const QByteArray &text)
{
    const std::size_t length = std::min(std::size_t(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = '\0';
}

void prepareFixedTexts()
{
    const QByteArray version = programVersion.toLatin1();
    copyText(nameSuffix, sizeof nameSuffix,
             QByteArray("_(") + buildDateStamp + buildTimeStamp + '-' + version + ").dmp");
    copyText(reportHeader, sizeof reportHeader,
             "Corvessa " + version + " (" + versionDate + ", build " + buildDateStamp + buildTimeStamp
                 + ") crashed.\n");
}

void installSignalHandlers()
{
    // The first call of backtrace() loads the unwinder, which allocates.
    void *warmUp[2];
    backtrace(warmUp, 2);

    // An alternate stack belongs to the calling thread only. It lets the handler run there after a
    // stack overflow, when the normal stack has no room left.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask another handled signal can still interrupt a running dump; onCrash
    // recognises that by the thread id.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// Civil date from days since 1970 (proleptic Gregorian calendar).
void civilFromDays(long long days, int &year, int &month, int &day)
{
    // Shifts day 0 to 1 March of year 0, so that a leap day falls at the end of its counting year.
    // Day 0 of 1970 becomes 719468: era 4, year of era 369, day of year 306, month index 10, which
    // gives 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are moved down first to round toward the
    // earlier era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the counting year that began in March, so they belong to the next
    // calendar year.
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

} // namespace

// Returns false when the path does not fit, and `out` then holds only part of it. The hour is not
// padded: 34205 seconds is 9:30:05 on 1 January 1970 and gives "/CrashDump_01017093005" before the
// suffix.
bool composeCrashDumpPath(char *out, std::size_t size, const char *folder, long long localSeconds)
{
    const long long secondsPerDay = 86400;
    long long days = localSeconds / secondsPerDay;
    long long secondOfDay = localSeconds % secondsPerDay;
    // A time before 1970 leaves a negative remainder: -1 becomes second 86399 of day -1.
    if (secondOfDay < 0) {
        secondOfDay += secondsPerDay;
        --days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);

    TextBuffer path{out, size};
    path.append(folder);
    path.append("/CrashDump_");
    path.appendNumber(unsigned(day), 2);
    path.appendNumber(unsigned(month), 2);
    path.appendNumber(unsigned(year % 100), 2);
    path.appendNumber(unsigned(secondOfDay / 3600));
    path.appendNumber(unsigned(secondOfDay / 60 % 60), 2);
    path.appendNumber(unsigned(secondOfDay % 60), 2);
    path.append(nameSuffix);
    return path.fits;
}

void installCrashHandler(int type)
{
    // -1 selects the default. Later calls change only the type, as the rest is set up once.
    dumpType = type == -1 ? defaultDumpType : type;
    if (installed)
        return;
    installed = true;
    prepareFixedTexts();
    updateCrashDumpFolder();
    // Comes last, so that a crash right after it already finds the texts and the folder.
    installSignalHandlers();
}

int crashDumpType()
{
    return dumpType.load();
}

QString crashDumpFolder(const QString &programDirectory, const QString &dataDirectory,
                        const std::function<bool(const QString &)> &isWritable)
{
    return isWritable(programDirectory) ? programDirectory : dataDirectory;
}

// A folder too long for its buffer gets no dumps: a cut path would name
// another folder.
void setCrashDumpFolder(const QString &folder)
{
    // Taken anew on each call; a clock change in between shows in dump names only after the next
    // call.
    utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    const QByteArray encoded = QFile::encodeName(folder);
    // A length of PATH_MAX is already too long, because the terminator needs a byte.
    if (encoded.size() >= PATH_MAX) {
        dumpFolder = nullptr;
        return;
    }
    const char *current = dumpFolder.load();
    char *spare = current == folderBuffers[0] ? folderBuffers[1] : folderBuffers[0];
    copyText(spare, PATH_MAX, encoded);
    // Published only after the copy is complete; the handler may read the pointer at any moment.
    dumpFolder = spare;
}

void updateCrashDumpFolder()
{
    QString data = dataDirectory;
    // Only the standard location is created here; a data directory already set is used as it is.
    if (data.isEmpty()) {
        data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
    }
    setCrashDumpFolder(crashDumpFolder(QCoreApplication::applicationDirPath(), data,
                                       [](const QString &folder) { return QFileInfo(folder).isWritable(); }));
}
