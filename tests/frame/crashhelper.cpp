// Crashes on purpose, for the crash-dump test. Built without sanitizers, so
// that the program's own handler meets the signal.
// Usage: corvessa_crashhelper <program folder> <data folder> <segv|abort|twothreads> [dump type]

#include "frame/crashhandler.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/resource.h>

namespace {

std::atomic<int> *volatile nowhere = nullptr;

[[noreturn]] void dereferenceNull()
{
    nowhere->store(1);
    std::abort();
}

// Two threads fault at the same moment.
void crashTwoThreads()
{
    std::atomic<int> ready{0};
    const auto crash = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        dereferenceNull();
    };
    std::thread first(crash);
    std::thread second(crash);
    first.join();
    second.join();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication application(argc, argv);
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);

    installCrashHandler(argc > 4 ? std::atoi(argv[4]) : -1);
    setCrashDumpFolder(crashDumpFolder(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                       [](const QString &folder) { return QFileInfo(folder).isWritable(); }));

    if (std::strcmp(argv[3], "segv") == 0)
        dereferenceNull();
    if (std::strcmp(argv[3], "abort") == 0)
        std::abort();
    if (std::strcmp(argv[3], "twothreads") == 0)
        crashTwoThreads();
    return 3;
}
