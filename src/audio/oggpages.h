#pragma once

#include <QString>

// How much of an Ogg file is whole: pages from its first byte on, each with
// a good checksum, every logical stream's pages in order and its granule
// positions never falling (in a Vorbis stream never rising more than its
// packets can hold), each chained link begun only after the one before it
// has ended. libvorbisfile seeks safely only within such pages: on others
// its bisection can hand libogg a page whose header and body come from
// different reads, and libogg then copies with a negative length.
//
// The file's size when it is whole; the bytes before a cut, or before junk
// that holds no further page, when only its end is damaged; -1 when it is
// damaged before its end (or holds no page).
qint64 oggIntactLength(const QString &path);
