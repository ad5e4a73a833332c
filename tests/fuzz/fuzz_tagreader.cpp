// The tag reader on any bytes, under each suffix it reads; the first byte
// chooses the suffix, so one corpus serves every kind of file.
#include "fuzzinput.h"

#include "library/tags/id3access.h"

#include <taglib/tdebuglistener.h>

#include <array>

namespace {

// TagLib reports what it finds wrong on stderr; on damaged input that is
// every run, and it would drown the fuzzer's own output.
class Silent : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override {}
};

const std::array<QString, 6> suffixes = {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("fla"),
                                         QStringLiteral("ogg"), QStringLiteral("wav"), QStringLiteral("mp4")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Silent silent;
    TagLib::setDebugListener(&silent);
    if (size == 0)
        return 0;
    QString path = writeFuzzInput(data + 1, size - 1, QStringLiteral("input.") + suffixes[data[0] % suffixes.size()]);
    TrackTags tags;
    Id3Access::readTags(path, tags);
    return 0;
}
