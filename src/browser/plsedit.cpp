/*
 * Loads a playlist into a text editor, runs the search, replace and check tools over it and writes
 * it back. Loading goes through showFileText(), which decodes the bytes, empties both undo lists
 * and marks the missing entries. A tool notes undoSteps() before it starts and recordUndo() stores
 * by how much the number grew; replaySteps() later moves that count between undoCounts and
 * redoCounts. Search highlights and red marks are both character formats in the one document, so
 * clearAllSelection() wipes them together, and highlightsCleared tells whether it has anything to
 * do.
 */
#include "plsedit.h"

#include "ui_plsedit.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/querytype.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The chooser in use until setFileChooser() puts in another. Both Qt dialogs return an empty
// string on cancel, which the callers test for.
QString chooseWithDialog(QWidget *parent, bool folder, const QString &start)
{
    if (folder)
        return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
    return QFileDialog::getOpenFileName(parent, QString(), start);
}

// A byte-order mark decides; otherwise UTF-8 when the bytes are UTF-8,
// else windows-1252 (older Windows playlists).
QString decodePlaylist(const QByteArray &bytes, bool asWindows1252)
{
    // Without a mark there is no value here and the guessing below begins. A mark wins even when
    // windows-1252 was asked for.
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(bytes);
    }
    if (!asWindows1252) {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8.decode(bytes);
        // A windows-1252 "é" is the single byte E9; followed by a plain letter it is invalid
        // UTF-8, so the decoder reports an error and the text is decoded again below.
        if (!utf8.hasError())
            return text;
    }
    QStringDecoder windows1252("windows-1252");
    return windows1252.decode(bytes);
}

// Expects a trimmed line: with a space in front, "#EXTINF" would pass as an entry.
bool isEntry(const QString &trimmedLine)
{
    return !trimmedLine.isEmpty() && !trimmedLine.startsWith(QLatin1String("#EXT"));
}

} // namespace

PlsEdit::FileChooser PlsEdit::fileChooser = chooseWithDialog;

PlsEdit::PlsEdit(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::PlsEdit>())
{
    ui->setupUi(this);
    setModal(true);
    // Paired with KeyControl::restore() in done().
    KeyControl::suspend();
    ui->tePlsText->setTabStopDistance(4);
    // setupUi() connects the slots named on_object_signal by itself; this one does not follow that
    // pattern and needs its own connection.
    connect(ui->tePlsText, &QPlainTextEdit::selectionChanged, this, &PlsEdit::teSelectionChanged);
    ui->tePlsText->setUndoRedoEnabled(true);
    ui->pbUndo->setEnabled(false);
    ui->pbRedo->setEnabled(false);
}

// Defined here, where Ui::PlsEdit is complete; the unique_ptr could not delete the type that the
// header only declares.
PlsEdit::~PlsEdit() = default;

void PlsEdit::setFileChooser(FileChooser chooser)
{
    // An empty function brings the standard dialogs back.
    fileChooser = chooser ? std::move(chooser) : FileChooser(chooseWithDialog);
}

int PlsEdit::openPlaylist(int id, int kind)
{
    if (kind == QueryType::Playlist) {
        QSqlQuery find(databaseConnection);
        find.prepare(QStringLiteral("SELECT filepath FROM playlists WHERE id = ?"));
        find.addBindValue(id);
        // A failed query or an unknown id leaves the path empty, and the editor opens empty. A
        // stored "/old/lists/a.m3u" that is gone is looked for as "a.m3u" in playlistsDirectory.
        QString path = find.exec() && find.next() ? find.value(0).toString() : QString();
        // A playlist folder that moved with the program still holds it.
        if (!path.isEmpty() && !QFileInfo::exists(path))
            path = QDir(playlistsDirectory).filePath(QFileInfo(path).fileName());
        if (!path.isEmpty())
            loadFile(path);
    }
    return exec();
}

bool PlsEdit::loadFile(const QString &path)
{
    // Kept even when the file is refused: on_pbLoadLocal8_clicked() reads the same path again.
    filePath = path;
    return showFileText(false);
}

// A file that is not there yet is an empty playlist, written by Save.
bool PlsEdit::showFileText(bool asWindows1252)
{
    QFile file(filePath);
    QString text;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            refuse(tr("Cannot open ") + filePath);
            return false;
        }
        // Tested before readAll(), so that an oversized file is not brought into memory first.
        if (file.size() > maximumFileSize) {
            refuse(tr("%1 is larger than 16 MiB: it is not loaded.").arg(filePath));
            return false;
        }
        text = decodePlaylist(file.readAll(), asWindows1252);
        // Tested on the decoded text, not the bytes: UTF-16 with a mark is full of zero bytes, yet
        // "A" (41 00) decodes to one character that is not NUL.
        if (text.contains(QChar(0))) {
            refuse(tr("%1 holds NUL bytes and is no playlist: it is not loaded.").arg(filePath));
            return false;
        }
    }
    // An earlier refuse() may have left the editor read-only and Save disabled.
    ui->tePlsText->setReadOnly(false);
    ui->pbSave->setEnabled(true);
    ui->tePlsText->setPlainText(text);
    ui->tePlsText->document()->clearUndoRedoStacks();
    // The counts stand for steps of the document, so they go when its stacks do.
    undoCounts.clear();
    redoCounts.clear();
    on_tePlsText_textChanged();
    checkEntries();
    return true;
}

// Saving the explanation would overwrite the playlist with it.
void PlsEdit::refuse(const QString &reason)
{
    ui->tePlsText->setPlainText(reason);
    ui->tePlsText->setReadOnly(true);
    ui->pbSave->setEnabled(false);
}

// Each line is one block of the editor: a missing entry is marked where it
// stands, without searching the text for it. The marks are one edit, laid
// out once.
bool PlsEdit::checkEntries()
{
    // highlightAll() uses the same markFormat with another colour, so each of the two sets the
    // background before marking.
    markFormat.setBackground(Qt::red);
    QTextDocument *document = ui->tePlsText->document();
    QTextCursor mark(document);
    mark.beginEditBlock();
    int entries = 0;
    int missing = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const QString entry = line.trimmed();
        if (!isEntry(entry))
            continue;
        ++entries;
        if (QFileInfo::exists(entry))
            continue;
        ++missing;
        // The mark covers the trimmed entry only. For "  a.mp3" in a block at position 10,
        // indexOf() gives 2, so the selection runs from 12 to 17.
        mark.setPosition(block.position() + int(line.indexOf(entry)));
        mark.setPosition(mark.position() + int(entry.size()), QTextCursor::KeepAnchor);
        mark.mergeCharFormat(markFormat);
    }
    mark.endEditBlock();
    const QString name = QFileInfo(filePath).baseName();
    if (missing == 0)
        setWindowTitle(QStringLiteral("%1 - %2 %3").arg(name).arg(entries).arg(tr("entries")));
    else
        setWindowTitle(QStringLiteral("%1 - %2 %3  - %4 %5")
                           .arg(name)
                           .arg(entries)
                           .arg(tr("entries"))
                           .arg(missing)
                           .arg(tr("missing")));
    return true;
}

void PlsEdit::highlightAll(const QString &text)
{
    markFormat.setBackground(highlightColor.isValid() ? highlightColor : QColor(Qt::yellow));
    QTextDocument *document = ui->tePlsText->document();
    QTextCursor cursor(document);
    // find() continues from the end of the last hit and gives a null cursor after the final one.
    // Its default flags ignore letter case.
    while (!(cursor = document->find(text, cursor)).isNull())
        cursor.mergeCharFormat(markFormat);
    moveCursorToStart();
}

void PlsEdit::selectAll(const QString &text)
{
    if (text.isEmpty())
        return;
    const int before = undoSteps();
    highlightAll(text);
    recordUndo(before);
    highlightsCleared = false;
}

void PlsEdit::clearAllSelection()
{
    // Without the flag, each press on the dialog would reformat the whole document and record
    // another undo count.
    if (!highlightsCleared) {
        const int before = undoSteps();
        QTextCursor cursor(ui->tePlsText->document());
        // The whole document loses its formats, the red marks of checkEntries() included.
        cursor.select(QTextCursor::Document);
        // No background at all, rather than white on a dark style.
        cursor.setCharFormat(QTextCharFormat());
        recordUndo(before);
        moveCursorToStart();
    }
    highlightsCleared = true;
}

void PlsEdit::moveCursorToStart()
{
    QTextCursor start(ui->tePlsText->document());
    ui->tePlsText->setTextCursor(start);
}

int PlsEdit::undoSteps() const
{
    return ui->tePlsText->document()->availableUndoSteps();
}

void PlsEdit::recordUndo(int stepsBefore)
{
    // With 5 steps before an action and 9 after it, the count stored is 4. An action that changed
    // nothing stores no count and leaves the redo list alone.
    const int steps = undoSteps() - stepsBefore;
    if (steps == 0)
        return;
    undoCounts << steps;
    // New work ends what could be redone, in the document as here.
    redoCounts.clear();
    on_tePlsText_textChanged();
}

void PlsEdit::on_pbSearch_clicked()
{
    // Takes the old hits' colour away first. Clearing and highlighting record a count each, so
    // after a second search one Undo removes the new highlights and the next brings the old ones
    // back.
    clearAllSelection();
    selectAll(ui->leSearch->text());
}

void PlsEdit::on_leSearch_textChanged(const QString &text)
{
    if (text.isEmpty())
        clearAllSelection();
}

void PlsEdit::teSelectionChanged()
{
    const QString selected = ui->tePlsText->textCursor().selectedText();
    // An empty selection must leave the search field alone: clearAllSelection() drops the
    // selection by moving the cursor, and on_pbSearch_clicked() reads the field just after that.
    if (!selected.isEmpty())
        ui->leSearch->setText(selected);
}

// The hit found is replaced and the highlights renewed as one undo step.
void PlsEdit::on_pbReplace_clicked()
{
    const QString search = ui->leSearch->text();
    if (search.isEmpty())
        return;
    const int before = undoSteps();
    QTextCursor cursor = ui->tePlsText->textCursor();
    // A selection that already is the search text, letter case aside, is the hit to replace;
    // otherwise the next one after the cursor is taken.
    if (cursor.selectedText().compare(search, Qt::CaseInsensitive) != 0)
        cursor = ui->tePlsText->document()->find(search, cursor);
    if (cursor.isNull()) {
        // No hit is left below the cursor: nothing is replaced, and the next click searches from
        // the top.
        moveCursorToStart();
        return;
    }
    cursor.insertText(ui->leReplace->text());
    const int end = cursor.position();
    // highlightAll() and not selectAll(), which would record a count of its own and split the
    // action into two undo steps.
    highlightAll(search);
    highlightsCleared = false;
    // highlightAll() has moved the cursor to the start. Putting it behind the new text makes the
    // next click go on from there, so replacing "a" with "ba" does not hit the same place again.
    QTextCursor atEnd(ui->tePlsText->document());
    atEnd.setPosition(end);
    ui->tePlsText->setTextCursor(atEnd);
    recordUndo(before);
}

void PlsEdit::on_pbReplaceAll_clicked()
{
    const QString search = ui->leSearch->text();
    if (search.isEmpty())
        return;
    const int before = undoSteps();
    QTextDocument *document = ui->tePlsText->document();
    QTextCursor cursor(document);
    // insertText() leaves the cursor behind the inserted text, so the loop ends even when "a"
    // becomes "aa". An empty replacement deletes the hits.
    while (!(cursor = document->find(search, cursor)).isNull())
        cursor.insertText(ui->leReplace->text());
    recordUndo(before);
}

void PlsEdit::on_tePlsText_textChanged()
{
    const QTextDocument *document = ui->tePlsText->document();
    ui->pbRedo->setEnabled(document->isRedoAvailable());
    ui->pbUndo->setEnabled(document->isUndoAvailable());
}

void PlsEdit::on_pbUndo_clicked()
{
    replaySteps(undoCounts, redoCounts, &QTextDocument::undo);
}

void PlsEdit::on_pbRedo_clicked()
{
    replaySteps(redoCounts, undoCounts, &QTextDocument::redo);
}

// Typing and the red marks add document steps no count records: without a
// count there is nothing to undo or redo here.
void PlsEdit::replaySteps(QList<int> &from, QList<int> &to, void (QTextDocument::*step)())
{
    if (from.isEmpty())
        return;
    // A count of 4 means four calls of `step`; the same 4 goes onto the other list, so the
    // opposite button can take exactly those steps back.
    const int steps = from.takeLast();
    to << steps;
    for (int i = 0; i < steps; ++i)
        (ui->tePlsText->document()->*step)();
    on_tePlsText_textChanged();
}

void PlsEdit::on_pbCheckPls_clicked()
{
    // Forces the clearing even when no search is highlighted: otherwise an entry whose file has
    // come back would stay red.
    highlightsCleared = false;
    clearAllSelection();
    checkEntries();
}

void PlsEdit::on_pbLoadLocal8_clicked()
{
    // Reads the file from disk again, so unsaved edits are replaced.
    showFileText(true);
}

void PlsEdit::on_pbBrowse_clicked()
{
    // Backslashes become slashes so that a Windows path can be split into its folders.
    const QString selection = ui->tePlsText->textCursor().selectedText().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (selection.isEmpty()) {
        const QString folder = fileChooser(this, true, QCoreApplication::applicationDirPath());
        if (!folder.isEmpty())
            ui->leReplace->setText(folder);
        return;
    }
    replaceSelectionWithChosenFile(selection);
}

void PlsEdit::replaceSelectionWithChosenFile(const QString &selection)
{
    // Finds the deepest folder of the old path that still exists, as the place to start looking.
    // For "/music/old/a.mp3" with "old" gone, the prefixes "/" and "/music/" are folders and
    // "/music/old/" is not, so the dialog starts in "/music/". If none exists, the start stays
    // empty.
    QString deepest;
    QString folder;
    for (const QString &part : selection.split(QLatin1Char('/'))) {
        folder += part + QLatin1Char('/');
        if (QFileInfo(folder).isDir())
            deepest = folder;
    }
    const QString file = fileChooser(this, false, deepest);
    if (file.isEmpty())
        return;
    // The editor's cursor still holds the selection, so the chosen path replaces it.
    ui->tePlsText->textCursor().insertText(file);
    clearAllSelection();
    checkEntries();
}

// A failed save says so; the playlist on disk stays as it was.
void PlsEdit::on_pbSave_clicked()
{
    QSaveFile out(filePath);
    // QSaveFile writes to a temporary file that commit() puts in place of the playlist, and
    // commit() is reached only after a good open and write. An empty text writes 0 bytes and is a
    // success, hence ">= 0".
    const bool saved = out.open(QIODevice::WriteOnly) && out.write(ui->tePlsText->toPlainText().toUtf8()) >= 0
                       && out.commit();
    if (!saved)
        QMessageBox::warning(this, windowTitle(), tr("The playlist %1 could not be saved.").arg(filePath));
    done(saved ? 1 : 0);
}

void PlsEdit::on_pbcancel_clicked()
{
    done(0);
}

void PlsEdit::done(int result)
{
    KeyControl::restore();
    QDialog::done(result);
}

void PlsEdit::mousePressEvent(QMouseEvent *)
{
    // Presses that a child widget accepts do not arrive here, so a click into the text keeps the
    // highlights.
    clearAllSelection();
}
