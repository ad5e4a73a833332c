#include "tagupdatedlg.h"
#include "ui_tagupdatedlg.h"

#include "app/globals.h"
#include "library/tags/id3access.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <array>
#include <utility>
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

std::vector<std::pair<QString, int>> tracksToRead()
{
    std::vector<std::pair<QString, int>> tracks;
    QSqlQuery query(databaseConnection);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT filepath,id FROM tracks"))) {
        while (query.next())
            tracks.emplace_back(query.value(0).toString(), query.value(1).toInt());
    }
    return tracks;
}

} // namespace

tagupdatedlg::tagupdatedlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::tagupdatedlg>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("tab9"));
    ui->progress->hide();
    ui->pBupdate->setEnabled(false);
    ui->pBcancel->setEnabled(false);
}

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
    ui->pBupdate->setEnabled(mask != 0);
}

void tagupdatedlg::setFlag(int bit, bool on)
{
    setFieldFlag(on ? bit : ~bit);
}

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

QString tagupdatedlg::updateStatement(int mask)
{
    QStringList assignments;
    for (const Field &field : fields) {
        if (mask & field.bit)
            assignments.append(QLatin1String(field.column) + QLatin1String("=?"));
    }
    return QStringLiteral("UPDATE tracks SET %1 WHERE id=?").arg(assignments.join(QLatin1Char(',')));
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
    if (busy)
        return;
    ui->progress->show();
    ui->pBupdate->setEnabled(false);
    ui->pBcancel->setEnabled(true);
    cancelled = false;
    const QPointer<tagupdatedlg> self(this);
    setBusy(true);
    updateTags(mask);
    if (self)
        setBusy(false);
}

void tagupdatedlg::on_pBcancel_clicked()
{
    cancelled = true;
}

void tagupdatedlg::updateTags(int mask)
{
    if (mask == 0) {
        ui->pBcancel->setEnabled(false);
        ui->progress->hide();
        return;
    }
    const std::vector<std::pair<QString, int>> tracks = tracksToRead();
    ui->progress->setRange(0, int(tracks.size()));
    ui->progress->setValue(0);
    const std::function<bool(QString &, TrackTags &)> read = tagReader ? tagReader : Id3Access::readTags;

    QSqlQuery update(databaseConnection);
    update.prepare(updateStatement(mask));
    databaseConnection.transaction();
    const QPointer<tagupdatedlg> self(this);
    int processed = 0;
    int sinceCommit = 0;
    for (const auto &[filePath, id] : tracks) {
        if (cancelled)
            break;
        QString path = filePath;
        TrackTags tags;
        if (read(path, tags)) {
            for (const QVariant &value : updateValues(mask, tags))
                update.addBindValue(value);
            update.addBindValue(id);
            update.exec();
        }
        ++processed;
        ++sinceCommit;
        if (sinceCommit % tracksPerProgress == 0) {
            ui->progress->setValue(processed);
            QCoreApplication::processEvents();
            // The options dialog, and this page with it, may be gone now.
            if (!self) {
                databaseConnection.commit();
                return;
            }
        }
        if (sinceCommit == tracksPerCommit) {
            databaseConnection.commit();
            databaseConnection.transaction();
            sinceCommit = 0;
        }
    }
    endRun(processed);
}

void tagupdatedlg::endRun(int processed)
{
    ui->progress->setValue(processed);
    ui->pBupdate->setEnabled(true);
    ui->pBcancel->setEnabled(false);
    cancelled = false;
    databaseConnection.commit();
    emit signal_dataInDBchanged();
}
