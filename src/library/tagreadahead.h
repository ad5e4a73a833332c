#pragma once

#include "library/tags/tracktags.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Reads the tags of the next files of an import on a thread of its own while
// the import writes the files before them into the library: reading and
// writing then take their time side by side instead of one after the other.
// Files come back in the order they went in.
//
// Thread contract: one thread (the import's) creates it, pushes, takes and
// destroys it; the reading thread lives as long as the object. The
// destructor stops the reading after the file being read and drops the files
// not taken.
class TagReadAhead
{
public:
    struct File
    {
        QString path;
        int folder = 0;     // the caller's number for the file's folder
        TrackTags tags;
        bool read = false;  // whether the tags could be read
    };

    // How many files may be pushed and not yet taken.
    static constexpr int window = 64;

    // Reads one file on the calling thread. The reader may replace the path
    // it is given by a short form of it: it reads a copy, and the file keeps
    // the path it was asked for.
    static File readNow(const QString &path, int folder = 0);

    TagReadAhead();
    ~TagReadAhead();
    TagReadAhead(const TagReadAhead &) = delete;
    TagReadAhead &operator=(const TagReadAhead &) = delete;

    void push(const QString &path, int folder);
    // The oldest file pushed, once its tags are read; only while one is
    // pending.
    File take();
    int pending() const { return inFlight; }
    bool full() const { return inFlight >= window; }

private:
    void readLoop();

    std::mutex mutex;
    std::condition_variable wake;      // the reader: a file to read, or stop
    std::condition_variable readDone;  // the import: a file was read
    std::deque<File> toRead;
    std::deque<File> read;
    bool stopping = false;
    int inFlight = 0;                  // the import's thread only
    std::thread reader;
};
