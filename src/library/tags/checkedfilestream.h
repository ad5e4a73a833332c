#pragma once

#include <QByteArray>

#include <taglib/tiostream.h>

// A TagLib stream on a file descriptor the caller keeps open, that remembers
// every read or write that failed or fell short. TagLib's own file stream
// drops write errors, so a full disk would leave a cut-off file behind a
// save reported as done.
class CheckedFileStream : public TagLib::IOStream
{
public:
    CheckedFileStream(int descriptor, const QByteArray &name, bool readOnly);

    // True once any read or write went wrong.
    bool failed() const { return failure; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &data) override;
    void insert(const TagLib::ByteVector &data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override;
    bool isOpen() const override;
    void seek(long offset, Position p = Beginning) override;
    void clear() override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

private:
    bool readAt(long offset, char *data, long size);
    bool writeAt(long offset, const char *data, long size);
    void moveTail(long from, long to);

    const int descriptor;
    const QByteArray fileName;
    const bool writeProtected;
    long position = 0;
    bool failure = false;
};
