#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

namespace TagLib {
class File;
class Tag;
namespace ID3v2 {
class Tag;
}
} // namespace TagLib

// Changes the tags of one audio file without ever opening the file for
// writing: the change is made on a hidden copy in the file's own folder,
// which is read back, given the file's permissions, synced and renamed over
// it. Whatever fails, the file stays as it was and no copy is left behind.
// A link stays a link: the file it points to is the one rewritten.
// Runs on any thread; callers keep two rewrites of one file apart.
class TagFileRewrite
{
    Q_DECLARE_TR_FUNCTIONS(TagFileRewrite)

public:
    enum class Kind { Mpeg, Flac, Mp4 };

    // The step a rewrite stopped at; Done when the file was replaced.
    enum class Step { Done, Open, Permission, Copy, Save, ReadBack, Sync, Rename };

    // The tags of the copy being changed.
    class Tags
    {
    public:
        Tags(Kind kind, TagLib::File &file);
        TagLib::Tag *combined() const;        // covers every tag the file carries
        TagLib::ID3v2::Tag *id3v2() const;    // MP3 and FLAC, created on first use; else null

    private:
        const Kind kind;
        TagLib::File &file;
    };
    using Edit = std::function<void(const Tags &tags)>;

    static Step rewrite(const QString &path, Kind kind, const Edit &edit);

    // Why a rewrite stopped, in words for the DJ.
    static QString reason(Step step);

    // For tests: asked before each step; false makes the step fail as a
    // real fault there would.
    static std::function<bool(Step)> faultSeam;
};
