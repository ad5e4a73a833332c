#pragma once

#include <QByteArray>
#include <QString>

// A note, kept in the program's own data folder, that a hidden file is
// about to be written beside the music: made (and synced) before the file
// exists, held locked while it is written, removed when the rewrite ends.
// A record nobody holds belongs to a rewrite that never finished (the
// program was killed, or the computer lost power): its file is a leftover.
// Only files the program recorded are ever removed, and never one whose
// rewrite still runs, in this program or another.
class RewriteRecord
{
public:
    // Records the name `folder`/`prefix` followed by six letters of the
    // record's own, after removing the leftovers of earlier rewrites.
    RewriteRecord(const QString &folder, const char *prefix);
    ~RewriteRecord();
    RewriteRecord(const RewriteRecord &) = delete;
    RewriteRecord &operator=(const RewriteRecord &) = delete;

    // False when the record could not be made: nothing may be written then.
    bool isMade() const { return fd >= 0; }
    const QByteArray &fileName() const { return name; }

    // Removes the files of the rewrites that never finished, and their
    // records; the number of files removed. Run at start and before each
    // rewrite.
    static int removeLeftovers();

    // Where the records lie.
    static QString folder();

private:
    int fd = -1;
    QByteArray recordName;
    QByteArray name;
};
