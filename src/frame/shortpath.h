#pragma once

#include <QString>

// The short form of a file name, for the one retry that the sound engine and
// the tag reader make when a file cannot be opened under its name. There are
// no short names here, so an existing file keeps its path; a missing one
// gives an empty text and the retry fails like the first try.
QString toShortPath(const QString &path);
