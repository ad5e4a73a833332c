/*
 * Runs a two-queue hand-over between the thread that asks for files and a reading thread: a pushed
 * file waits in one queue, is read with no lock held, and moves to the other, where take collects
 * it. One mutex guards both queues and the stop flag.
 */
#include "tagreadahead.h"

#include "library/tags/id3access.h"

TagReadAhead::File TagReadAhead::readNow(const QString &path, int folder)
{
    File file{path, folder, {}, false};
    QString readPath = path;
    file.read = Id3Access::readTags(readPath, file.tags);
    return file;
}

// The thread starts here and at once uses the mutex, the conditions and the queues, so its member
// must stay declared after them.
TagReadAhead::TagReadAhead()
    : reader([this] { readLoop(); })
{
}

TagReadAhead::~TagReadAhead()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    reader.join();
}

void TagReadAhead::push(const QString &path, int folder)
{
    {
        const std::lock_guard lock(mutex);
        toRead.push_back({path, folder, {}, false});
    }
    ++inFlight;
    wake.notify_one();
}

TagReadAhead::File TagReadAhead::take()
{
    std::unique_lock lock(mutex);
    readDone.wait(lock, [this] { return !read.empty(); });
    File file = std::move(read.front());
    read.pop_front();
    --inFlight;
    return file;
}

void TagReadAhead::readLoop()
{
    std::unique_lock lock(mutex);
    while (true) {
        // Stopping is tested before the queue, so files still waiting are dropped unread.
        wake.wait(lock, [this] { return stopping || !toRead.empty(); });
        if (stopping)
            return;
        const File asked = std::move(toRead.front());
        toRead.pop_front();
        // Unlocked while the file is read, so a push never waits for the disk.
        lock.unlock();
        File file = readNow(asked.path, asked.folder);
        lock.lock();
        read.push_back(std::move(file));
        readDone.notify_one();
    }
}
