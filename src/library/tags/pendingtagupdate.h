#pragma once

#include <QString>

// One tag write waiting for its file to be free, or carried out by the
// tag-writing thread. `code` names the field, as the writers number them:
// 0 artist, 1 title, 2 genre, 3 rating, 4 comment, 5 composer, 6 year,
// 7 album, 8 performer. Rating and year travel in `number`, the rest in `text`.
struct PendingTagUpdate
{
    enum Code { Artist, Title, Genre, Rating, Comment, Composer, Year, Album, Performer };

    int code = 0;
    QString path;
    QString text;
    int number = 0;

    bool isNumber() const { return code == Rating || code == Year; }
    bool isKnown() const { return code >= Artist && code <= Performer; }
};

// What became of one tag write.
struct TagWriteResult
{
    enum Outcome {
        Written,
        Skipped,    // database only, no file, or a kind of file or field not written
        Queued,     // the file plays: the write waits for the tag-writing thread
        Failed,     // the file could not be written; `reason` says why
    };

    Outcome outcome = Skipped;
    QString reason;
};
