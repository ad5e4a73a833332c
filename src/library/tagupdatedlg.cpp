/*
 * Rereads the tags of the library's files and writes the chosen fields into table tracks, skipping
 * rows whose values already match. The check boxes set bits in `mask`; the update button passes
 * that mask by value to updateTags(), which walks the tracks in id order, chunk by chunk. The
 * table `fields` drives the select, the update statement and the bound values alike, so their
 * positions agree. The loop gives control to the event loop at intervals, which is how `cancelled`
 * can change, or the page be deleted, in mid-run.
 */
#include "tagupdatedlg.h"
#include "ui_tagupdatedlg.h"

#include "frame/globals.h"
#include "library/tags/id3access.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

struct Field
{
    int bit;
    const char *column;
    QVariant (*value)(const TrackTags &tags);
};

// In the order of the statement; "Replay Gain (Reset)" reads no tag.
const std::array<Field, 12> fields = {{
    {0x1, "title", [](const TrackTags &t) { return QVariant(t.title); }},
    {0x2, "artist", [](const TrackTags &t) { return QVariant(t.artist); }},
    {0x4, "album", [](const TrackTags &t) { return QVariant(t.album); }},
    {0x8, "composer", [](const TrackTags &t) { return QVariant(t.composer); }},
    {0x800, "performer", [](const TrackTags &t) { return QVariant(t.performer); }},
    {0x10, "comment", [](const TrackTags &t) { return QVariant(t.comment); }},
    {0x20, "year", [](const TrackTags &t) { return QVariant(int(t.year)); }},
    {0x40, "rating", [](const TrackTags &t) { return QVariant(int(t.rating)); }},
    {0x80, "genre", [](const TrackTags &t) { return QVariant(t.genre); }},
    {0x100, "songlen", [](const TrackTags &t) { return QVariant(int(t.songLength)); }},
    {0x200, "bitrate", [](const TrackTags &t) { return QVariant(t.bitrate); }},
    {0x400, "replaygain", [](const TrackTags &) { return QVariant(0); }},
}};

// Names come in table order, not bit order: mask 0x810 gives "performer", "comment". Bits without
// a row in `fields` are ignored, and a mask with no known bit gives an empty list, from which no
// valid statement can be built.
QStringList columnsOf(int mask)
{
    QStringList columns;
    for (const Field &field : fields) {
        if (mask & field.bit)
            columns.append(QLatin1String(field.column));
    }
    return columns;
}

// A 128-bit digest of a row's values of the chosen fields, so that the list
// of a large library's tracks stays small: equal digests, equal values. NULL,
// an empty text, a number and its digits all differ.
using Fingerprint = std::array<char, 16>;

// Raw bytes in the machine's own order will do, as fingerprints are compared within a run and not
// stored.
template<typename T>
void appendBytes(QByteArray &bytes, const T &value)
{
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// Used on both sides of the comparison, the row's values and the tags' values, so equal content
// must give equal bytes whichever side it comes from.
Fingerprint fingerprintOf(const QVariantList &values)
{
    QByteArray bytes;
    bytes.reserve(512);
    for (const QVariant &value : values) {
        const int type = value.typeId();
        // QVariant::isNull() does not look into a string it holds, so a null QString needs its own
        // test to count as NULL.
        if (value.isNull() || (type == QMetaType::QString && value.toString().isNull())) {
            bytes.append('N');
        } else if (type == QMetaType::Int || type == QMetaType::LongLong) {
            // Both integer types are widened to 64 bits: a year held as int in the tags matches
            // the same year read from the database as a 64-bit number.
            bytes.append('I');
            appendBytes(bytes, value.toLongLong());
        } else {
            const QString text = value.toString();
            bytes.append(type == QMetaType::QString ? 'T' : 'X');
            // The length in front keeps neighbouring texts apart: "ab","c" and "a","bc" would
            // otherwise give the same letters in a row.
            appendBytes(bytes, text.size());
            bytes.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
        }
    }
    // This algorithm yields 16 bytes, exactly the size of Fingerprint; a shorter digest would make
    // the copy read past its end.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2s_128);
    Fingerprint fingerprint;
    std::copy_n(digest.constData(), fingerprint.size(), fingerprint.begin());
    return fingerprint;
}

struct Track
{
    QString filePath;
    int id;
    Fingerprint stored;  // of the values the row holds now
};

// The tracks after `afterId` in id order, at most `count`, each with the
// fingerprint of its values of the chosen fields: tags read back unchanged
// are not written, as most of a library's tags are as they were, and each
// write of a row sorts it anew into the indexes of its tag columns. A chunk
// at a time: reading a large library's rows at once holds the window's
// thread too long.
std::vector<Track> tracksAfter(int mask, int afterId, int count)
{
    std::vector<Track> tracks;
    const QStringList columns = columnsOf(mask);
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT filepath,id,%1 FROM tracks WHERE id > ? ORDER BY id LIMIT ?")
                      .arg(columns.join(QLatin1Char(','))));
    query.addBindValue(afterId);
    query.addBindValue(count);
    // A failed query returns an empty list, which ends the caller's loop just as the end of the
    // library does.
    if (query.exec()) {
        QVariantList stored(columns.size());
        while (query.next()) {
            // Columns 0 and 1 are the path and the id, so the chosen fields start at 2.
            for (qsizetype column = 0; column < columns.size(); ++column)
                stored[column] = query.value(int(column) + 2);
            tracks.push_back({query.value(0).toString(), query.value(1).toInt(), fingerprintOf(stored)});
        }
    }
    return tracks;
}

// Sizes the progress range and does not bound the loop; 0 also stands for a failed query.
int trackCount()
{
    QSqlQuery query(databaseConnection);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM tracks")) && query.next() ? query.value(0).toInt() : 0;
}

} // namespace

tagupdatedlg::tagupdatedlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::tagupdatedlg>())
{
    // Connects the on_<object>_<signal> slots by name, so renaming a slot or its widget breaks the
    // link without a build error.
    ui->setupUi(this);
    setObjectName(QStringLiteral("tab9"));
    ui->progress->hide();
    ui->pBupdate->setEnabled(false);
    ui->pBcancel->setEnabled(false);
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
tagupdatedlg::~tagupdatedlg() = default;

void tagupdatedlg::setOptionDialog(QWidget *dialog)
{
    optionDialog = dialog;
}

void tagupdatedlg::setFieldFlag(int value)
{
    if (value >= 0)
        mask |= value;
    else
        mask &= value;
    updateButton();
}

// The library lock gates every change to it.
void tagupdatedlg::updateButton()
{
    ui->pBupdate->setEnabled(mask != 0 && editEnabled && !busy);
}

// `editEnabled` can change while the page is hidden, so the button is worked out again at each
// showing.
void tagupdatedlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateButton();
}

// ~0x2 is -3, and the minus sign tells setFieldFlag() to clear: mask 0x7 becomes 0x5.
void tagupdatedlg::setFlag(int bit, bool on)
{
    setFieldFlag(on ? bit : ~bit);
}

// The bits in these slots must match those in `fields`; a wrong one would quietly select another
// column.
void tagupdatedlg::on_cb_updTitle_clicked(bool on) { setFlag(0x1, on); }
void tagupdatedlg::on_cb_updArtist_clicked(bool on) { setFlag(0x2, on); }
void tagupdatedlg::on_cb_updAlbum_clicked(bool on) { setFlag(0x4, on); }
void tagupdatedlg::on_cb_updComposer_clicked(bool on) { setFlag(0x8, on); }
void tagupdatedlg::on_cb_updPerformer_clicked(bool on) { setFlag(0x800, on); }
void tagupdatedlg::on_cb_updComment_clicked(bool on) { setFlag(0x10, on); }
void tagupdatedlg::on_cb_updYear_clicked(bool on) { setFlag(0x20, on); }
void tagupdatedlg::on_cb_updRating_clicked(bool on) { setFlag(0x40, on); }
void tagupdatedlg::on_cb_updGenre_clicked(bool on) { setFlag(0x80, on); }
void tagupdatedlg::on_cb_updDuration_clicked(bool on) { setFlag(0x100, on); }
void tagupdatedlg::on_cb_updBitrate_clicked(bool on) { setFlag(0x200, on); }
void tagupdatedlg::on_cb_updReplaygain_clicked(bool on) { setFlag(0x400, on); }

// The separator supplies "=?" for all names but the last, which gets it from the format: mask 0x3
// gives "UPDATE tracks SET title=?,artist=? WHERE id=?".
QString tagupdatedlg::updateStatement(int mask)
{
    return QStringLiteral("UPDATE tracks SET %1=? WHERE id=?").arg(columnsOf(mask).join(QLatin1String("=?,")));
}

QVariantList tagupdatedlg::updateValues(int mask, const TrackTags &tags)
{
    QVariantList values;
    for (const Field &field : fields) {
        if (mask & field.bit)
            values.append(field.value(tags));
    }
    return values;
}

// `busy` changes before the signal goes out, so a listener that calls isBusy() gets the new state.
void tagupdatedlg::setBusy(bool on)
{
    busy = on;
    setOptionDialogButtonsEnabled(!on);
    emit busyChanged(on);
}

void tagupdatedlg::setOptionDialogButtonsEnabled(bool on)
{
    if (optionDialog && optionDialog->metaObject()->indexOfMethod("setButtonsEnabled(bool)") >= 0)
        QMetaObject::invokeMethod(optionDialog, "setButtonsEnabled", Q_ARG(bool, on));
}

void tagupdatedlg::on_pBupdate_clicked()
{
    // Events are handled during a run, so a second call could arrive here and start a run inside
    // the first.
    if (busy || !editEnabled)
        return;
    ui->progress->show();
    ui->pBupdate->setEnabled(false);
    ui->pBcancel->setEnabled(true);
    cancelled = false;
    // A local guard: updateTags() may return after the page was deleted, and then no member may be
    // touched.
    const QPointer<tagupdatedlg> self(this);
    setBusy(true);
    updateTags(mask);
    if (self)
        setBusy(false);
}

// Just sets a flag that the loop tests before each track. Rows written up to then stay, since
// endRun() commits them.
void tagupdatedlg::on_pBcancel_clicked()
{
    cancelled = true;
}

void tagupdatedlg::updateTags(int mask)
{
    // Undoes what the click has already shown, as endRun() is not reached on this way out.
    if (mask == 0 || !editEnabled) {
        ui->pBcancel->setEnabled(false);
        ui->progress->hide();
        return;
    }
    ui->progress->setRange(0, trackCount());
    ui->progress->setValue(0);
    const std::function<bool(QString &, TrackTags &)> read = tagReader ? tagReader : Id3Access::readTags;

    QSqlQuery update(databaseConnection);
    update.prepare(updateStatement(mask));
    databaseConnection.transaction();
    const QPointer<tagupdatedlg> self(this);
    int processed = 0;
    int sinceCommit = 0;
    // The lowest start lets zero and negative ids through the "id > ?" test as well.
    int lastId = std::numeric_limits<int>::min();
    for (std::vector<Track> tracks = tracksAfter(mask, lastId, tracksPerCommit); !tracks.empty() && !cancelled;
         tracks = tracksAfter(mask, lastId, tracksPerCommit)) {
        for (const Track &track : tracks) {
            if (cancelled)
                break;
            // Moves on even when the file cannot be read; otherwise a chunk of unreadable files
            // would be fetched again without end.
            lastId = track.id;
            QString path = track.filePath;
            TrackTags tags;
            if (read(path, tags)) {
                const QVariantList values = updateValues(mask, tags);
                if (fingerprintOf(values) != track.stored) {
                    // Values go in table order with the id last, as the statement's placeholders
                    // stand. After exec() binding starts again at the first placeholder.
                    for (const QVariant &value : values)
                        update.addBindValue(value);
                    update.addBindValue(track.id);
                    update.exec();
                }
            }
            ++processed;
            ++sinceCommit;
            if (sinceCommit % tracksPerProgress == 0) {
                ui->progress->setValue(processed);
                QCoreApplication::processEvents();
                // The options dialog, and this page with it, may be gone now.
                if (!self) {
                    // The connection is not a member, so the rows written so far can still be
                    // committed.
                    databaseConnection.commit();
                    return;
                }
            }
            // With 250 tracks, commits fall after 100 and 200, and endRun() commits the last 50.
            if (sinceCommit == tracksPerCommit) {
                databaseConnection.commit();
                databaseConnection.transaction();
                sinceCommit = 0;
            }
        }
    }
    endRun(processed);
}

// Finished and cancelled runs both end here. The commit comes before the signal, so lists that
// reload read finished data, and `cancelled` is cleared for the next run.
void tagupdatedlg::endRun(int processed)
{
    ui->progress->setValue(processed);
    ui->pBupdate->setEnabled(editEnabled);
    ui->pBcancel->setEnabled(false);
    cancelled = false;
    databaseConnection.commit();
    emit signal_dataInDBchanged();
}
