// The tag writers of Id3Access: every field goes into the file through a
// rewrite of a copy (TagFileRewrite), never into the file in place.
#include "id3access.h"

#include "frame/globals.h"
#include "frame/playingfiles.h"
#include "library/tags/tagfilerewrite.h"
#include "library/tags/updatetagthread.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>

#include <optional>

namespace {

using Kind = TagFileRewrite::Kind;
using Tags = TagFileRewrite::Tags;
using Code = PendingTagUpdate::Code;

TagLib::String toTagText(const QString &text)
{
    // The bytes are declared as UTF-8 because TagLib takes a plain std::string for Latin-1, which
    // would garble every letter beyond ASCII.
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// Only these are written; ".fla", which the reader takes, is not.
std::optional<Kind> writtenKind(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp3"))
        return Kind::Mpeg;
    if (suffix == QLatin1String("flac"))
        return Kind::Flac;
    if (suffix == QLatin1String("mp4"))
        return Kind::Mp4;
    return std::nullopt;
}

// MP4 files carry no ID3v2 frames: no rating, composer or performer.
bool isWritten(Kind kind, int code)
{
    return kind != Kind::Mp4 || (code != Code::Rating && code != Code::Composer && code != Code::Performer);
}

// Null when the tag has no frame of that id. The frame returned still belongs to the tag, so
// callers change it but must not delete it.
TagLib::ID3v2::Frame *firstFrame(TagLib::ID3v2::Tag &tag, const TagLib::ByteVector &frameId)
{
    const TagLib::ID3v2::FrameList &frames = tag.frameList(frameId);
    return frames.isEmpty() ? nullptr : frames.front();
}

// Changes exactly one field in the opened tags; saving is left to the rewrite that calls it. The
// code must be a known one that the file kind can hold, which `writeField` checks beforehand, so
// the switch has no default.
void applyField(const Tags &tags, const PendingTagUpdate &update)
{
    TagLib::Tag *combined = tags.combined();
    const TagLib::String text = toTagText(update.text);
    switch (Code(update.code)) {
    case Code::Artist:
        combined->setArtist(text);
        break;
    case Code::Title:
        combined->setTitle(text);
        break;
    case Code::Genre:
        combined->setGenre(text);
        break;
    case Code::Comment:
        combined->setComment(text);
        break;
    case Code::Album:
        combined->setAlbum(text);
        break;
    case Code::Year:
        // The frame is written first and the combined tag has the last word. `setYearFrame` would
        // store 0 as the text "0", whereas TagLib's ID3v2 `setYear(0)` removes the date frame.
        // Negative years are raised to 0, since -1 as unsigned would become 4294967295.
        Id3Access::setYearFrame(tags.id3v2(), update.number);
        combined->setYear(unsigned(std::max(0, update.number)));
        break;
    case Code::Rating:
        Id3Access::setPopmFrame(tags.id3v2(), update.number);
        break;
    case Code::Composer:
        Id3Access::setComposerFrame(tags.id3v2(), update.text);
        break;
    case Code::Performer:
        Id3Access::setTextFrame(tags.id3v2(), QStringLiteral("TPE2"), update.text);
        break;
    }
}

// Every field, empty ones included; the year through the combined tag only.
void applyAllFields(const Tags &tags, Kind kind, const TrackTags &values)
{
    TagLib::Tag *combined = tags.combined();
    combined->setTitle(toTagText(values.title));
    combined->setArtist(toTagText(values.artist));
    combined->setAlbum(toTagText(values.album));
    combined->setComment(toTagText(values.comment));
    combined->setGenre(toTagText(values.genre));
    combined->setYear(values.year);
    // What follows exists only as ID3v2 frames, so an MP4 file is finished after the six common
    // fields.
    if (kind == Kind::Mp4)
        return;
    Id3Access::setPopmFrame(tags.id3v2(), values.rating);
    Id3Access::setComposerFrame(tags.id3v2(), values.composer);
    Id3Access::setTextFrame(tags.id3v2(), QStringLiteral("TPE2"), values.performer);
}

// The lock is held for the whole rewrite, the edit included, so that two threads cannot both copy
// the same old file and the later rename undo the earlier change. The step at which it stopped
// becomes the reason text of a failure.
TagWriteResult rewrite(const QString &path, Kind kind, const TagFileRewrite::Edit &edit)
{
    const QMutexLocker locker(&tagWriteLock);
    const TagFileRewrite::Step step = TagFileRewrite::rewrite(path, kind, edit);
    if (step == TagFileRewrite::Step::Done)
        return {TagWriteResult::Written, QString()};
    return {TagWriteResult::Failed, TagFileRewrite::reason(step)};
}

// The checks every writer makes first: database only, no file, a playing file.
bool mayTouch(const QString &path)
{
    // Whether the file is playing is left to the callers, because they queue differently:
    // `writeField` one update, `writeTags` one for each field.
    return !writeTagsToDbOnly && QFileInfo::exists(path);
}

void queue(const PendingTagUpdate &update)
{
    // An update carries both a text and a number, but only one of them has meaning; the code
    // decides which one goes into the queue.
    if (update.isNumber())
        UpdateTagThread::queueNumber(update.code, update.path, update.number);
    else
        UpdateTagThread::queueText(update.code, update.path, update.text);
}

// Turns an outcome into the public writers' bool. A queued write gives false without a report, so
// false alone does not mean that something failed.
bool reported(const TagWriteResult &result, const QString &path)
{
    if (result.outcome == TagWriteResult::Failed)
        UpdateTagThread::reportFailure(path, result.reason);
    return result.outcome == TagWriteResult::Written;
}

bool writeText(int code, const QString &path, const QString &value)
{
    // The fields are code, path, text and number; the 0 is only a filler that a text code does not
    // read.
    return reported(Id3Access::writeField({code, path, value, 0}), path);
}

bool writeNumber(int code, const QString &path, int value)
{
    return reported(Id3Access::writeField({code, path, QString(), value}), path);
}

} // namespace

// The order of the checks shows in the result: a playing file is queued before its kind is looked
// at, so a playing ".ogg" file comes back as Queued, while an idle one gives the empty result.
// Callers must look at the outcome to tell these apart.
TagWriteResult Id3Access::writeField(const PendingTagUpdate &update)
{
    if (!update.isKnown() || !mayTouch(update.path))
        return {};
    if (isFilePlaying(update.path)) {
        queue(update);
        return {TagWriteResult::Queued, QString()};
    }
    const std::optional<Kind> kind = writtenKind(update.path);
    // Refused before the rewrite, so a rating for an MP4 file does not cost a copy of the whole
    // file that changes nothing.
    if (!kind || !isWritten(*kind, update.code))
        return {};
    return rewrite(update.path, *kind, [&update](const Tags &tags) { applyField(tags, update); });
}

// This and the other one-field writers differ only in the code they pass. A title "Intro" for an
// idle "a.mp3" travels as {Title, path, "Intro", 0} through `writeField` and `rewrite` to
// `applyField`, which calls `setTitle`.
bool Id3Access::writeTitle(const QString &path, const QString &value)
{
    return writeText(Code::Title, path, value);
}

bool Id3Access::writeArtist(const QString &path, const QString &value)
{
    return writeText(Code::Artist, path, value);
}

bool Id3Access::writeAlbum(const QString &path, const QString &value)
{
    return writeText(Code::Album, path, value);
}

bool Id3Access::writeComment(const QString &path, const QString &value)
{
    return writeText(Code::Comment, path, value);
}

bool Id3Access::writeGenre(const QString &path, const QString &value)
{
    return writeText(Code::Genre, path, value);
}

bool Id3Access::writeComposer(const QString &path, const QString &value)
{
    return writeText(Code::Composer, path, value);
}

bool Id3Access::writePerformer(const QString &path, const QString &value)
{
    return writeText(Code::Performer, path, value);
}

bool Id3Access::writeYear(const QString &path, int year)
{
    return writeNumber(Code::Year, path, year);
}

bool Id3Access::writeRating(const QString &path, int rating)
{
    return writeNumber(Code::Rating, path, rating);
}

bool Id3Access::canWriteTags(const QString &path)
{
    // Judges by the suffix alone, in either case: "A.MP3" gives true even when no such file
    // exists.
    return writtenKind(path).has_value();
}

// Does not go through `writeField` for an idle file, since that would copy and rename the file
// once per field instead of once in all.
void Id3Access::writeTags(const QString &path, const TrackTags &tags)
{
    if (!mayTouch(path))
        return;
    if (isFilePlaying(path)) {
        // The queue takes one field at a time, so the record is split into nine updates, each with
        // its own copy of the path.
        const PendingTagUpdate updates[] = {
            {Code::Title, path, tags.title, 0},       {Code::Genre, path, tags.genre, 0},
            {Code::Album, path, tags.album, 0},       {Code::Artist, path, tags.artist, 0},
            {Code::Rating, path, QString(), tags.rating}, {Code::Composer, path, tags.composer, 0},
            {Code::Comment, path, tags.comment, 0},   {Code::Year, path, QString(), tags.year},
            {Code::Performer, path, tags.performer, 0},
        };
        for (const PendingTagUpdate &update : updates)
            queue(update);
        return;
    }
    const std::optional<Kind> kind = writtenKind(path);
    if (!kind)
        return;
    // Called for its failure report; the bool is dropped because this function returns nothing.
    reported(rewrite(path, *kind, [&](const Tags &t) { applyAllFields(t, *kind, tags); }), path);
}

bool Id3Access::setPopmFrame(TagLib::ID3v2::Tag *tag, int rating)
{
    if (!tag)
        return false;
    // The cast gives null both when there is no such frame and when the first one is of another
    // class; either way a new frame is added.
    auto *frame = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(firstFrame(*tag, "POPM"));
    if (!frame) {
        frame = new TagLib::ID3v2::PopularimeterFrame();
        // The tag owns the frame from here on and deletes it with itself; the pointer stays usable
        // for setting the rating.
        tag->addFrame(frame);
    }
    frame->setRating(rating);
    return true;
}

bool Id3Access::setComposerFrame(TagLib::ID3v2::Tag *tag, const QString &text)
{
    return setTextFrame(tag, QStringLiteral("TCOM"), text);
}

bool Id3Access::setTextFrame(TagLib::ID3v2::Tag *tag, const QString &frameId, const QString &text)
{
    if (!tag)
        return false;
    const QByteArray latin1 = frameId.toLatin1();
    // The length is passed along because TagLib looks frames up by the exact bytes of their id.
    const TagLib::ByteVector id(latin1.constData(), unsigned(latin1.size()));
    auto *frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(firstFrame(*tag, id));
    if (!frame) {
        // Only a new frame gets its encoding here; one that was found keeps its own setting.
        frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        tag->addFrame(frame);
    }
    // Replaces all the values of the frame, so one that listed several names holds a single text
    // afterwards. An empty text empties the frame but does not remove it.
    frame->setText(toTagText(text));
    return true;
}

bool Id3Access::setYearFrame(TagLib::ID3v2::Tag *tag, int year)
{
    // The year is stored as plain decimal text, 1998 as "1998", with no range check; `applyField`
    // corrects zero and negative years through the combined tag.
    return setTextFrame(tag, QStringLiteral("TDRC"), QString::number(year));
}
