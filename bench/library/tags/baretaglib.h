#pragma once

#include <QStringList>

// The limit the tag reader and the import are measured against: a plain
// TagLib loop (FileRef, tag(), audioProperties()) that converts the same
// texts. Returns how many files gave a title.
int readTagsWithBareTagLib(const QStringList &files);
