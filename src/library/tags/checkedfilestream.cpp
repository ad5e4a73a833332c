/*
 * Gives TagLib a stream whose reads and writes go to explicit offsets, while the stream keeps its
 * own position and never uses that of the descriptor. Block reads and writes start at this
 * position; insert and removeBlock shift the rest of the file first. Problems set one failure flag
 * that nothing here resets, so a caller can ask once after a whole save.
 */
#include "checkedfilestream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Data is moved in chunks of this size, whatever the size of the file.
constexpr long moveChunk = 1 << 20;

} // namespace

CheckedFileStream::CheckedFileStream(int descriptor, const QByteArray &name, bool readOnly)
    : descriptor(descriptor)
    , fileName(name)
    , writeProtected(readOnly)
{
}

TagLib::FileName CheckedFileStream::name() const
{
    return fileName.constData();
}

// Repeats short reads until all bytes are in; an interrupted call is tried again. False at an
// error or an early end of file, without setting the failure flag: that is left to the callers.
bool CheckedFileStream::readAt(long offset, char *data, long size)
{
    long done = 0;
    while (done < size) {
        const ssize_t count = pread(descriptor, data + done, size_t(size - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    return done == size;
}

// Each short write goes on where it stopped, so a disk that fills up midway shows as an error on
// the next round. The bytes written by then stay in the file.
bool CheckedFileStream::writeAt(long offset, const char *data, long size)
{
    if (writeProtected) {
        failure = true;
        return false;
    }
    long done = 0;
    while (done < size) {
        const ssize_t count = pwrite(descriptor, data + done, size_t(size - done), offset + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            failure = true;
            return false;
        }
        done += count;
    }
    return true;
}

// Reading past the end is how TagLib finds the end: a short read there is
// no fault.
TagLib::ByteVector CheckedFileStream::readBlock(unsigned long length)
{
    // With 100 bytes in the file and the position at 90, asking for 50 gives 10; the next call
    // gives an empty block. A position past the end makes the difference negative, hence the lower
    // bound of 0.
    const long available = std::max(0L, std::min(long(length), this->length() - position));
    TagLib::ByteVector data(static_cast<unsigned int>(available), '\0');
    if (available > 0 && !readAt(position, data.data(), available)) {
        failure = true;
        return TagLib::ByteVector();
    }
    position += available;
    return data;
}

void CheckedFileStream::writeBlock(const TagLib::ByteVector &data)
{
    if (writeAt(position, data.data(), long(data.size())))
        position += long(data.size());
}

// Moves everything from `from` to the end of the file so that it starts at
// `to`, in chunks, from the end when it moves back so nothing is overwritten
// before it was read.
void CheckedFileStream::moveTail(long from, long to)
{
    const long end = length();
    const long size = end - from;
    if (size <= 0 || from == to)
        return;
    std::vector<char> buffer(size_t(std::min(size, moveChunk)));
    // A failure from an earlier call also keeps the loop from starting, so a damaged save is not
    // shuffled further.
    for (long moved = 0; moved < size && !failure;) {
        const long chunk = std::min(long(buffer.size()), size - moved);
        const long source = to > from ? end - moved - chunk : from + moved;
        const long target = source - from + to;
        if (!readAt(source, buffer.data(), chunk)) {
            failure = true;
            return;
        }
        writeAt(target, buffer.data(), chunk);
        moved += chunk;
    }
}

// Replaces a stretch of the file with data of another length. In a file of 100 bytes, 30 bytes put
// over the first 10 move the tail from 10 to 30 and the file grows to 120; 4 bytes over the same
// 10 move it to 4 and the file is cut to 94.
void CheckedFileStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    const long oldEnd = length();
    const long tailFrom = long(start + replace);
    const long tailTo = long(start) + long(data.size());
    moveTail(tailFrom, tailTo);
    if (tailTo < tailFrom && !failure)
        truncate(oldEnd - (tailFrom - tailTo));
    // Written only after the tail has moved, since longer data would overwrite its start.
    if (!failure && writeAt(long(start), data.data(), long(data.size())))
        position = long(start) + long(data.size());
}

void CheckedFileStream::removeBlock(unsigned long start, unsigned long length)
{
    insert(TagLib::ByteVector(), start, length);
}

bool CheckedFileStream::readOnly() const
{
    return writeProtected;
}

bool CheckedFileStream::isOpen() const
{
    return descriptor >= 0;
}

void CheckedFileStream::seek(long offset, Position p)
{
    switch (p) {
    case Beginning:
        position = offset;
        break;
    case Current:
        position += offset;
        break;
    case End:
        position = length() + offset;
        break;
    }
    // Only the lower side is bounded: a position past the end is kept, and reading there gives
    // nothing.
    position = std::max(0L, position);
}

// Does nothing, so a failure stays on record even when TagLib asks for its error state to be
// cleared.
void CheckedFileStream::clear()
{
}

long CheckedFileStream::tell() const
{
    return position;
}

// Asks the system each time, so the size is right after every insert or truncate.
long CheckedFileStream::length()
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        failure = true;
        return 0;
    }
    return long(status.st_size);
}

void CheckedFileStream::truncate(long length)
{
    if (writeProtected || ftruncate(descriptor, length) != 0)
        failure = true;
}
