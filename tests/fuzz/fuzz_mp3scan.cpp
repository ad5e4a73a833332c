// The MP3 stream scan on any bytes: a check walk with its report, then a
// rebuild walk into a file in memory, each over an exact copy of the input.
#include "library/tags/mp3scan.h"

#include <QString>
#include <QTextStream>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int output = memfd_create("rebuilt", MFD_CLOEXEC);
    if (output < 0)
        __builtin_trap();
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size + 1]);
    std::memcpy(bytes.get(), data, size);

    QString text;
    QTextStream report(&text);
    Mp3ScanState state;
    scanMp3Stream(bytes.get(), qint64(size), state, &report, QStringLiteral("input.mp3"), false, nullptr);

    Mp3Output rebuilt;
    rebuilt.fd = output;
    Mp3ScanState rebuiltState;
    scanMp3Stream(bytes.get(), qint64(size), rebuiltState, nullptr, QStringLiteral("input.mp3"), true, &rebuilt);
    return 0;
}
