/*
 * Keeps the working data of the cortina list in the button widgets themselves: loadButtons fills
 * them from the database, edits write straight into their fields, and saveButtons replaces the
 * table with what they hold. A click reaches buttonClicked, where mode flags decide in a fixed
 * order between removing, renaming, pre-listening and queueing. Edit mode begins in
 * on_pBEdit_clicked and ends in Apply or Cancel, which both reset those flags. Files from outside
 * the library are bound to a track later, from the event loop, because their import is modal. The
 * text editor, the gain box and the group have handlers of their own, so several steps block
 * signals or depend on their order.
 */
#include "cortinadlg.h"

#include "ui_cortinadlg.h"

#include "browser/cortinabutton.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

const QString attenuationKey = QStringLiteral("CortinaDlg/attenuation");
// Set as both minimum and maximum, so a button made in createButton has a fixed height.
constexpr int buttonHeight = 23;
constexpr int glowBlurRadius = 5;
constexpr int longestUncutName = 15;
constexpr int cutNameLength = 20;

// A name longer than 15 characters shows its first 20 and "...".
QString shownName(const QString &name)
{
    // Trimmed before it is measured, so blanks around a name neither count towards the limit nor
    // reach the caption.
    const QString trimmed = name.trimmed();
    return trimmed.size() > longestUncutName ? trimmed.left(cutNameLength) + QStringLiteral("...") : trimmed;
}

// A record a button can hold: a track with a file, not a stop marker.
bool isCortinaRecord(const TrackItem &track)
{
    // A track with id EmptyId passes: it is a file the library does not know, and bindOutsideFiles
    // looks after it once it sits on a button.
    return !track.filePath.isEmpty() && track.trackId != CortinaButton::StopHereId;
}

// Foreign data and a payload without a usable track both give an empty list, which the drag
// handlers take as a refusal.
QList<TrackItem> cortinaRecords(const QMimeData *mime)
{
    QList<TrackItem> records;
    if (!mime->hasFormat(MusicInfoPayload::mimeType))
        return records;
    const MusicInfoPayload payload = MusicInfoPayload::fromBytes(mime->data(MusicInfoPayload::mimeType));
    for (const MusicInfoPayload::Entry &entry : payload.entries) {
        if (isCortinaRecord(entry.track))
            records.append(entry.track);
    }
    return records;
}

} // namespace

CortinaDlg::CortinaDlg(QWidget *parent)
    : QDockWidget(parent)
    , ui(new Ui::CortinaDlg)
{
    // setupUi also connects the on_<object>_<signal> slots by their names, so renaming such a slot
    // or its widget silently cuts the connection.
    ui->setupUi(this);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    // In an exclusive group a click could not uncheck the checked button, and a second click on
    // the playing cortina is what stops it.
    buttonGroup.setExclusive(false);
    buttonGroup.addButton(ui->pBCortina0);
    ui->editCortinasFrame->hide();
    // The group's signal covers buttons added later as well; signal_fileDropped has to be
    // connected for each button, here and in createButton.
    connect(&buttonGroup, &QButtonGroup::buttonClicked, this, &CortinaDlg::buttonClicked);
    connect(ui->pBCortina0, &CortinaButton::signal_fileDropped, this, &CortinaDlg::fileOnButtonDropped);
    connect(ui->sbGain, &QSpinBox::valueChanged, this, &CortinaDlg::sbGain_changed);
    ui->pBEdit->setEnabled(editEnabled);
    editIcon = QIcon(QStringLiteral(":/images/edit16.png"));
    nameEdit = new QLineEdit(ui->widget);
    nameEdit->setPlaceholderText(tr("Enter name..."));
    nameEdit->hide();
    connect(nameEdit, &QLineEdit::editingFinished, this, &CortinaDlg::editFinished);
}

CortinaDlg::~CortinaDlg() = default;

void CortinaDlg::init()
{
    const QString fontText = appSettings->value(SettingsKeys::font, QString()).toString();
    QFont font;
    // A stored text that does not parse as a font leaves the panel's font as it is.
    if (!fontText.isEmpty() && font.fromString(fontText))
        setFont(font);
    CortinaButton *stopHere = ui->pbStopHere;
    stopHere->setBlurRadius(glowBlurRadius);
    stopHere->setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:0.477, y1:0.034, x2:0.472, y2:1, stop:0 rgba(0, 0, 0, "
        "255), stop:0.551136 rgba(255, 0, 0, 255), stop:1 rgba(0, 0, 0, 255));"));
    stopHere->setGlowColor(Qt::red);
    stopHere->setGlowEnabled(true);
    // This button is not in buttonGroup, so buttons() does not list it: it is not stored, renamed
    // or removed, and its click goes to on_pbStopHere_clicked.
    stopHere->trackId = CortinaButton::StopHereId;
    ui->pBCortina0->setBlurRadius(glowBlurRadius);
    loadButtons();
    ui->pBAdd->setEnabled(true);
    ui->editCortinasFrame->hide();
    // Each run of init would add one more connection, which is one reason to run it once.
    connect(nameEdit, &QLineEdit::textChanged, this, &CortinaDlg::leTextChanged);
}

void CortinaDlg::saveGeometry()
{
    // This method hides the base class's one of the same name, so the base must be named to get
    // the geometry bytes.
    appSettings->setValue(objectName() + QStringLiteral("/geometry"), QDockWidget::saveGeometry());
}

QList<CortinaButton *> CortinaDlg::buttons() const
{
    QList<CortinaButton *> list;
    // The cast holds because CortinaButtons are all that is added to the group. The group lists
    // them as they were added, and createButton appends to the group and to the column alike, so
    // both orders agree.
    for (QAbstractButton *button : buttonGroup.buttons())
        list.append(static_cast<CortinaButton *>(button));
    return list;
}

CortinaButton *CortinaDlg::stopHereButton() const
{
    return ui->pbStopHere;
}

// ---- The stored cortinas ------------------------------------------------------------

void CortinaDlg::loadButtons()
{
    // Rows fill the buttons from the top and make new ones when these run out: with 3 buttons and
    // 5 rows, rows 0 to 2 reuse the existing buttons and rows 3 and 4 call createButton. A failed
    // query leaves the buttons unchanged.
    QSqlQuery query(databaseConnection);
    // saveButtons inserts in display order and gives no id, so the order comes back as long as the
    // table numbers its rows ascending.
    if (query.exec(QStringLiteral("SELECT name,dbid,songlen,filepath FROM cortinas ORDER BY id"))) {
        QList<CortinaButton *> existing = buttons();
        for (int row = 0; query.next(); ++row) {
            CortinaButton *button = row < existing.size() ? existing[row] : createButton();
            button->cortinaName = query.value(0).toString();
            button->trackId = query.value(1).toInt();
            button->songLength = query.value(2).toInt();
            button->filePath = query.value(3).toString();
            button->setText(CortinaButton::caption(button->cortinaName, button->songLength));
            // A button whose file is gone stays in the column but cannot be clicked until edit
            // mode enables it again.
            button->fileExists = QFileInfo::exists(button->filePath);
            button->setEnabled(button->fileExists);
        }
    }
    cortinaAttenuation = appSettings->value(attenuationKey, 0).toInt();
    // Without the blocker, setting the value would run sbGain_changed and offer Apply although
    // nothing was edited.
    const QSignalBlocker quiet(ui->sbGain);
    ui->sbGain->setValue(cortinaAttenuation);
}

// One transaction: a failed insert leaves the cortinas stored before.
bool CortinaDlg::saveButtons()
{
    // The gain goes to the settings, outside the transaction, so a rollback does not take it back.
    appSettings->setValue(attenuationKey, ui->sbGain->value());
    QSqlDatabase &db = databaseConnection;
    // From here on, a statement is executed only while the ones before it succeeded.
    bool stored = db.transaction();
    QSqlQuery query(db);
    stored = stored && query.exec(QStringLiteral("DELETE FROM cortinas"));
    // Prepared after the DELETE because both use the same query object, and executing another text
    // would discard the prepared statement.
    query.prepare(QStringLiteral("INSERT INTO cortinas (name,dbid,songlen,filepath) VALUES (?,?,?,?)"));
    const QList<CortinaButton *> list = buttons();
    for (qsizetype i = 0; stored && i < list.size(); ++i) {
        const CortinaButton *button = list[i];
        // A button without a library track gets no row, so gaps close: A, empty, B is loaded again
        // as A, B.
        if (button->trackId == CortinaButton::EmptyId)
            continue;
        // Values are bound by position, which starts over after exec, so their order must match
        // the column list above.
        query.addBindValue(button->cortinaName);
        query.addBindValue(button->trackId);
        query.addBindValue(button->songLength);
        query.addBindValue(button->filePath);
        stored = query.exec();
    }
    if (stored && db.commit())
        return true;
    // Read before the rollback, which may replace the connection's last error. The query's own
    // error comes first; a failed begin or commit shows up on the connection.
    const QString reason = query.lastError().isValid() ? query.lastError().text() : db.lastError().text();
    db.rollback();
    QMessageBox::warning(this, tr("Cortinas"),
                         tr("The cortinas could not be stored; those stored before are kept.\n%1").arg(reason));
    return false;
}

// ---- Buttons ----------------------------------------------------------------------------

CortinaButton *CortinaDlg::createButton()
{
    // Looks are copied from the form's first button, so a button made after a style change matches
    // the others.
    auto *button = new CortinaButton(ui->buttonframe);
    button->setBlurRadius(glowBlurRadius);
    button->setGlowEnabled(ui->pBCortina0->glowEnabled());
    button->setGlowColor(ui->pBCortina0->glowColor());
    button->setGlowFrozen(false);
    // A button added while Listen is on must be checkable at once, or buttonClicked would never
    // see it checked and could not play it.
    button->setCheckable(ui->pBListen->isChecked());
    button->setText(tr("Empty"));
    button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    button->setMaximumSize(1000, buttonHeight);
    button->setMinimumHeight(buttonHeight);
    button->setAcceptDrops(true);
    connect(button, &CortinaButton::signal_fileDropped, this, &CortinaDlg::fileOnButtonDropped);
    buttonGroup.addButton(button);
    // The expanding spacer stays last.
    auto *column = static_cast<QBoxLayout *>(ui->buttonframe->layout());
    // With two buttons and the spacer, count() is 3 and the new button goes in at index 2, just
    // before the spacer.
    column->insertWidget(column->count() - 1, button);
    return button;
}

// The first button is filled first.
CortinaButton *CortinaDlg::addButton()
{
    // The file path decides whether the first button is free. A caller that adds several tracks
    // must therefore set the path before it calls again, or it gets the same button twice.
    if (ui->pBCortina0->filePath.isEmpty()) {
        // Add stays off after this until Apply turns it on again.
        ui->pBAdd->setEnabled(false);
        return ui->pBCortina0;
    }
    ui->editCortinasFrame->show();
    CortinaButton *button = createButton();
    ui->pBAdd->setEnabled(false);
    return button;
}

// A removal is stored at once, without waiting for Apply. False means the button was not in the
// column, and then nothing is saved.
bool CortinaDlg::removeButton(CortinaButton *button)
{
    if (!dropButton(button))
        return false;
    clearIcons();
    saveButtons();
    update();
    return true;
}

// The button's own click may be running: it is deleted once that is over.
bool CortinaDlg::dropButton(CortinaButton *button)
{
    QLayout *column = ui->buttonframe->layout();
    // A button already taken out has no index, so a second call for it does nothing.
    const int index = column->indexOf(button);
    if (index < 0)
        return false;
    // takeAt hands over the layout item, which must be deleted here; the button it wraps is not
    // deleted with it.
    delete column->takeAt(index);
    // Out of the group at once, so a saveButtons that follows no longer sees the button although
    // it still exists until deleteLater takes effect.
    buttonGroup.removeButton(button);
    stopListeningTo(button);
    button->hide();
    button->deleteLater();
    return true;
}

// Used for the form's first button, which stays for good because other methods reach for it
// through ui. It is enabled again so that it can be clicked even if its old file was missing.
void CortinaDlg::emptyButton(CortinaButton *button)
{
    stopListeningTo(button);
    button->setText(tr("Empty"));
    button->cortinaName.clear();
    button->filePath.clear();
    button->trackId = CortinaButton::EmptyId;
    button->songLength = 0;
    button->setEnabled(true);
}

// The pre-listen player stops what a button that goes was playing.
void CortinaDlg::stopListeningTo(CortinaButton *button)
{
    if (listeningButton != button)
        return;
    // Cleared before the signal, so that an answer through notifyStatus during it finds no button
    // to uncheck.
    listeningButton = nullptr;
    emit signal_hideAndStop();
}

void CortinaDlg::clearIcons(CortinaButton *except)
{
    for (CortinaButton *button : buttons()) {
        if (button != except)
            button->setIcon(QIcon());
    }
}

void CortinaDlg::layoutButtons()
{
    ui->scrollArea->setMaximumWidth(width());
    const QScrollBar *bar = ui->scrollArea->verticalScrollBar();
    // Leaves room for the scroll bar: a panel 200 wide with a visible bar of 15 gives the buttons
    // 185.
    ui->buttonframe->setMaximumWidth(width() - (bar->isVisible() ? bar->width() : 0));
}

// ---- Clicks -----------------------------------------------------------------------------

void CortinaDlg::buttonClicked(QAbstractButton *clicked)
{
    auto *button = static_cast<CortinaButton *>(clicked);
    // Tested before renameArmed because on_pBRem_clicked leaves both flags set, and removal must
    // win.
    if (removeMode) {
        if (button == ui->pBCortina0)
            emptyButton(button);
        else
            removeButton(button);
        renameTarget = nullptr;
        return;
    }
    if (renameArmed) {
        // One click picks one button; the next is not a rename. The flag also gates drops on the
        // panel, which are refused from here until it is set again.
        renameArmed = false;
        ui->label_2->setText(QString());
        nameEdit->setText(button->cortinaName);
        clearIcons(button);
        nameEdit->setGeometry(QRect(button->pos(), button->size()));
        nameEdit->show();
        nameEdit->setFocus();
        nameEdit->raise();
        renameTarget = button;
        // Comes after setText, whose handler leTextChanged sets Apply by the text; here the
        // button's file has the last word.
        ui->pBApply->setEnabled(!button->filePath.isEmpty());
        return;
    }
    if (ui->pBListen->isChecked()) {
        // The click has already toggled the button, so this is its new state: checked means play,
        // unchecked means stop.
        if (button->isChecked()) {
            // setChecked does not count as a click, so unchecking the previous button does not
            // come back into this method.
            if (listeningButton)
                listeningButton->setChecked(false);
            // The pre-listen player may answer before the signal returns
            // (a missing file): the button must already be the one it answers.
            listeningButton = button;
            emit signal_playInvisible(button->filePath, this);
        } else {
            listeningButton = nullptr;
            emit signal_hideAndStop();
        }
        return;
    }
    // An empty button does nothing in normal mode.
    if (!button->filePath.isEmpty())
        queueCortina(button);
}

// A cortina the library lost still plays: its own file, as a file outside
// the library.
void CortinaDlg::queueCortina(CortinaButton *button)
{
    // The track is read anew for each click, so the queue gets the library's present data, with
    // the title, gain and start offset replaced by the panel's own.
    QSqlRecord record;
    TrackItem track;
    if (TrackRecord::readByPath(button->filePath, record)) {
        track = TrackRecord::toTrack(record);
    } else {
        track.filePath = button->filePath;
        track.length = QString::number(button->songLength);
        track.trackId = CortinaButton::EmptyId;
    }
    track.title = button->cortinaName;
    // The value shown in the box counts, whether or not it was applied.
    track.gain = ui->sbGain->value();
    track.startOffset = 0;
    MusicInfoPayload payload;
    payload.setSource(this);
    payload.append(track);
    emit signal_queueTrack(payload.toBytes());
}

void CortinaDlg::on_pbStopHere_clicked()
{
    // The marker has no file, and its id sets it apart from a track; isCortinaRecord refuses it,
    // so it cannot fill a button.
    TrackItem marker;
    marker.title = tr("-- Stop here --");
    marker.trackId = CortinaButton::StopHereId;
    MusicInfoPayload payload;
    payload.setSource(this);
    payload.append(marker);
    emit signal_queueTrack(payload.toBytes());
}

void CortinaDlg::on_pBListen_clicked(bool on)
{
    for (CortinaButton *button : buttons()) {
        // Unchecked first, while the button is still checkable: setChecked has no effect on one
        // that is not.
        button->setChecked(false);
        button->setCheckable(on);
    }
    // Turning Listen off stops the player only if a cortina of this panel was playing.
    if (!on && listeningButton) {
        listeningButton = nullptr;
        emit signal_hideAndStop();
    }
}

void CortinaDlg::notifyStatus(int status)
{
    // Stopped, another list took over, closed, file missing.
    if (status != 1 && status != 2 && status != 5 && status != 6)
        return;
    // Any other status returns above and leaves the playing button checked. No stop signal goes
    // back from here.
    if (listeningButton)
        listeningButton->setChecked(false);
    listeningButton = nullptr;
}

// ---- Edit mode --------------------------------------------------------------------------

void CortinaDlg::editModeChanged(bool on)
{
    // The argument is ignored in favour of editEnabled. The frame is asked with isHidden, which
    // concerns the frame alone, so edit mode also ends while the dock itself is closed.
    Q_UNUSED(on);
    ui->pBEdit->setEnabled(editEnabled);
    // A locked library takes no changes: edit mode ends unstored.
    if (!editEnabled && !ui->editCortinasFrame->isHidden())
        on_pBCancel_clicked();
}

void CortinaDlg::on_pBEdit_clicked()
{
    // The button is a toggle: a second click leaves edit mode like Cancel.
    if (!ui->editCortinasFrame->isHidden()) {
        on_pBCancel_clicked();
        return;
    }
    const QList<CortinaButton *> list = buttons();
    // A lone first button can only be emptied, not deleted, so removal is offered from two buttons
    // on.
    ui->pBRem->setEnabled(list.size() > 1);
    savedGlowColor = ui->pBCortina0->glowColor();
    for (CortinaButton *button : list) {
        // Capped at its present height, so the icon cannot make the button taller.
        button->setMaximumHeight(button->height());
        button->setIcon(editIcon);
        // Buttons with a missing file become clickable too, so they can be renamed or removed.
        button->setEnabled(true);
    }
    ui->editCortinasFrame->show();
    // Shared state from outside the class, so each way out of edit mode has to clear it.
    cortinaEditMode = true;
    renameArmed = true;
    ui->label_2->setEnabled(true);
    nameEdit->setEnabled(true);
    ui->pBApply->setEnabled(false);
    layoutButtons();
}

void CortinaDlg::leTextChanged(const QString &text)
{
    ui->pBApply->setEnabled(!text.trimmed().isEmpty());
}

void CortinaDlg::editFinished()
{
    // Return and loss of focus both arrive here. Without a target there is no rename to finish;
    // with one, the text is taken over and applied, which also stores it.
    if (!renameTarget)
        return;
    renameTarget->cortinaName = nameEdit->text();
    on_pBApply_clicked();
}

void CortinaDlg::showRemoveButtonAsMinus()
{
    ui->pBRem->setText(QStringLiteral("-"));
    ui->pBRem->setToolTip(tr("Remove the next clicked button"));
}

void CortinaDlg::on_pBRem_clicked()
{
    // The first click arms removal and turns "-" into "X". The second asks whether to delete
    // everything; No goes back to "-" and disarms it.
    if (!removeMode) {
        for (CortinaButton *button : buttons()) {
            button->setMaximumHeight(button->height());
            button->setIcon(QIcon(QStringLiteral(":/images/delete.png")));
        }
        removeMode = true;
        ui->label_2->setEnabled(false);
        ui->pBApply->setEnabled(true);
        ui->pBRem->setText(QStringLiteral("X"));
        ui->pBRem->setToolTip(tr("Delete all Cortinas from List"));
    } else if (QMessageBox::question(this, tr("Delete Cortinas"), tr("Really delete all from list?"),
                                     QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes) {
        emptyButton(ui->pBCortina0);
        // In the loop, dropButton stands left of the ||, so it runs for each button; the other way
        // round, the first success would skip the rest. The loop walks a copy of the group's list,
        // which may therefore shrink meanwhile.
        bool dropped = false;
        for (CortinaButton *button : buttons()) {
            if (button != ui->pBCortina0)
                dropped = dropButton(button) || dropped;
        }
        clearIcons();
        // One save for the whole sweep instead of one per button, as removeButton would make.
        if (dropped)
            saveButtons();
        renameTarget = nullptr;
        ui->pBApply->setEnabled(false);
        ui->pBRem->setEnabled(false);
        showRemoveButtonAsMinus();
    } else {
        removeMode = false;
        showRemoveButtonAsMinus();
    }
    // Drops on the panel stay possible during removal, and once removal is off the next click
    // picks a button to rename.
    renameArmed = true;
}

void CortinaDlg::on_pBAdd_clicked()
{
    QString file;
    {
        // The dialog takes the focus from the rename editor: no Return, no Apply.
        const QSignalBlocker quiet(nameEdit);
        file = QFileDialog::getOpenFileName(this, QString(), QString(), tr("Music (*.mp3)"), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    }
    if (file.isEmpty())
        return;
    // A button picked for renaming gets the new file; otherwise the next free one does and becomes
    // the target, so the name typed next goes to it.
    CortinaButton *target = renameTarget ? renameTarget.data() : addButton();
    renameTarget = target;
    target->filePath = file;
    target->fileExists = QFileInfo::exists(file);
    QSqlRecord record;
    // The file is imported only when the library does not know it, then looked up again to learn
    // whether that worked.
    if (!TrackRecord::readByPath(file, record)) {
        dbAccess->importPaths({file}, false);
        if (!TrackRecord::readByPath(file, record)) {
            // Never stored under the track of the file it replaced.
            target->trackId = CortinaButton::EmptyId;
            return;
        }
    }
    const TrackItem track = TrackRecord::toTrack(record);
    nameEdit->setText(track.title);
    target->cortinaName = track.title;
    target->songLength = track.length.toInt();
    target->trackId = track.trackId;
    target->setText(CortinaButton::caption(track.title, target->songLength));
    // Set after setText, whose handler would switch Apply off for an empty title.
    ui->pBApply->setEnabled(true);
}

void CortinaDlg::on_pBApply_clicked()
{
    {
        // Hiding the focused editor would finish the edit once more.
        const QSignalBlocker quiet(nameEdit);
        nameEdit->hide();
        // Cleared so that a later editingFinished finds no target and does not apply again.
        renameTarget = nullptr;
        ui->editCortinasFrame->hide();
        renameArmed = false;
        ui->pBAdd->setEnabled(true);
        cortinaEditMode = false;
        for (CortinaButton *button : buttons()) {
            button->setIcon(QIcon());
            button->setGlowColor(savedGlowColor);
            button->setEnabled(button->fileExists);
            button->setText(button->songLength != 0
                                ? CortinaButton::caption(shownName(button->cortinaName), button->songLength)
                                : tr("Empty"));
        }
        removeMode = false;
        // The first button is usable even when its file is missing.
        ui->pBCortina0->setEnabled(true);
        ui->pbStopHere->setEnabled(true);
    }
    cortinaAttenuation = ui->sbGain->value();
    showRemoveButtonAsMinus();
    ui->label_2->setText(tr("Drop here or on button from database list!"));
    // Edit mode is fully over by now: on failure, saveButtons opens a modal warning that keeps the
    // event loop running.
    saveButtons();
}

// Nothing is stored; what changed on screen stays until the next load.
void CortinaDlg::on_pBCancel_clicked()
{
    {
        // Hiding the focused editor would otherwise finish the edit, and editFinished would apply
        // and store what is being cancelled.
        const QSignalBlocker quiet(nameEdit);
        nameEdit->hide();
    }
    renameTarget = nullptr;
    renameArmed = false;
    ui->label_2->setEnabled(true);
    ui->label_2->setText(tr("Drop here or on button from database list!"));
    for (CortinaButton *button : buttons()) {
        button->setIcon(QIcon());
        button->setEnabled(button->fileExists);
    }
    removeMode = false;
    ui->editCortinasFrame->hide();
    cortinaEditMode = false;
    showRemoveButtonAsMinus();
}

void CortinaDlg::fileOnButtonDropped(CortinaButton *button)
{
    ui->pBApply->setEnabled(true);
    nameEdit->setEnabled(true);
    nameEdit->setText(button->cortinaName);
    // The id shows that the dropped file has no library track yet.
    if (button->trackId == CortinaButton::EmptyId)
        scheduleBindOutsideFiles();
}

void CortinaDlg::sbGain_changed(int value)
{
    Q_UNUSED(value);
    ui->pBApply->setEnabled(true);
}

void CortinaDlg::reloadButtons()
{
    // Unstored edits on buttons that get a row are overwritten.
    loadButtons();
}

void CortinaDlg::styleSheetLoaded(const QColor &decorationColor)
{
    // The "Stop Here" button is not in the list and keeps its red glow.
    for (CortinaButton *button : buttons())
        button->setGlowColor(decorationColor);
}

// ---- Files from outside the library -----------------------------------------------------

// After the drop has returned: the import's progress dialog is modal.
void CortinaDlg::scheduleBindOutsideFiles()
{
    // Several drops before the timer fires share one run, which looks at all buttons anyway.
    if (bindScheduled)
        return;
    bindScheduled = true;
    QTimer::singleShot(0, this, &CortinaDlg::bindOutsideFiles);
}

void CortinaDlg::bindOutsideFiles()
{
    // Cleared first, so a drop made while the import runs can schedule a run of its own.
    bindScheduled = false;
    // Guarded pointers, because events are handled during the import and a button may be deleted
    // by then.
    QList<QPointer<CortinaButton>> unbound;
    QStringList missing;
    for (CortinaButton *button : buttons()) {
        // Files the library already knows are bound right here; only the others are collected for
        // import.
        if (button->trackId == CortinaButton::EmptyId && !button->filePath.isEmpty() && !bindToLibrary(button)) {
            unbound.append(button);
            missing.append(button->filePath);
        }
    }
    if (missing.isEmpty())
        return;
    // A file on two buttons is imported once, while both buttons remain in unbound and are bound
    // below.
    missing.removeDuplicates();
    dbAccess->importPaths(missing, false);
    for (const QPointer<CortinaButton> &button : std::as_const(unbound)) {
        if (button)
            bindToLibrary(button);
    }
}

bool CortinaDlg::bindToLibrary(CortinaButton *button)
{
    QSqlRecord record;
    // False leaves the button untouched, with its id still EmptyId.
    if (!TrackRecord::readByPath(button->filePath, record))
        return false;
    const TrackItem track = TrackRecord::toTrack(record);
    button->trackId = track.trackId;
    // Only an unknown length is filled in; the button's name is kept, so a rename survives the
    // binding.
    if (button->songLength == 0 && track.length.toInt() != 0) {
        button->songLength = track.length.toInt();
        button->setText(CortinaButton::caption(shownName(button->cortinaName), button->songLength));
    }
    return true;
}

// ---- Drops on the panel -----------------------------------------------------------------

void CortinaDlg::dragEnterEvent(QDragEnterEvent *event)
{
    if (renameArmed && !cortinaRecords(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CortinaDlg::dragMoveEvent(QDragMoveEvent *event)
{
    // Moves arrive only after dragEnterEvent accepted the drag, so the data is not examined again.
    event->acceptProposedAction();
}

void CortinaDlg::dragLeaveEvent(QDragLeaveEvent *event)
{
    QDockWidget::dragLeaveEvent(event);
}

// Every track of the drop fills a button; a track without a title is named
// after its file. The button keeps the whole title; its caption may cut it.
void CortinaDlg::dropEvent(QDropEvent *event)
{
    const QList<TrackItem> records = renameArmed ? cortinaRecords(event->mimeData()) : QList<TrackItem>();
    if (records.isEmpty()) {
        event->ignore();
        return;
    }
    bool outside = false;
    for (const TrackItem &track : records) {
        // With an empty first button, three tracks fill that one and two new ones: isCortinaRecord
        // guarantees the path that makes addButton move on.
        CortinaButton *button = addButton();
        button->filePath = track.filePath;
        button->trackId = track.trackId;
        button->songLength = track.length.toInt();
        button->fileExists = QFileInfo::exists(track.filePath);
        QString title = track.title;
        if (title.isEmpty()) {
            title = track.filePath;
            baseNameFromPath(title);
        }
        button->cortinaName = title.trimmed();
        button->setText(CortinaButton::caption(shownName(title), button->songLength));
        nameEdit->setEnabled(true);
        // After a drop of several tracks the editor holds the last title.
        nameEdit->setText(title);
        outside = outside || track.trackId == CortinaButton::EmptyId;
    }
    event->acceptProposedAction();
    ui->pBApply->setEnabled(true);
    if (outside)
        scheduleBindOutsideFiles();
}

// ---- Window events ----------------------------------------------------------------------

void CortinaDlg::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    layoutButtons();
}

void CortinaDlg::changeEvent(QEvent *event)
{
    QDockWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // This puts the form's text back on the first button, so its caption is rebuilt below. Buttons
    // from createButton are not part of the form and keep theirs, and the placeholder was set in
    // code and must be renewed by hand.
    ui->retranslateUi(this);
    nameEdit->setPlaceholderText(tr("Enter name..."));
    const CortinaButton *first = ui->pBCortina0;
    if (first->songLength != 0)
        ui->pBCortina0->setText(CortinaButton::caption(first->cortinaName, first->songLength));
}
