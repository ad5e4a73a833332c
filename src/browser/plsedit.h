#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class QTextDocument;

namespace Ui {
class PlsEdit;
}

// A text editor for one playlist file: marks the entries whose file is
// missing, searches and replaces (also with a path chosen in a file
// dialog), undoes and redoes each tool's work as one step, reloads the file
// as windows-1252, and saves the text as UTF-8. The player's keyboard
// control is off while it is open and comes back however it closes.
class PlsEdit : public QDialog
{
    Q_OBJECT

public:
    explicit PlsEdit(QWidget *parent);
    ~PlsEdit() override;

    // Loads the playlist `id` (kind Playlist) and runs the editor: 1 when it
    // was saved, 0 otherwise. Any other kind opens an empty editor.
    int openPlaylist(int id, int kind);
    // Shows the file in the editor; false when it cannot be shown (the
    // editor then says why and cannot save over it).
    bool loadFile(const QString &path);

    // Marks the missing entries red and names the counts in the title.
    bool checkEntries();
    // Highlights every occurrence of `text`, letter case ignored.
    void selectAll(const QString &text);
    void clearAllSelection();

    // Asks for a folder (`folder` true) or an existing file, starting in
    // `start`; empty when cancelled. Tests put their own in.
    using FileChooser = std::function<QString(QWidget *parent, bool folder, const QString &start)>;
    static void setFileChooser(FileChooser chooser);

    // Search hits get the style's decoration colour; yellow while the style
    // has none.
    QColor highlightColor;

    // The largest playlist the editor loads.
    static constexpr qint64 maximumFileSize = qint64(16) * 1024 * 1024;

public slots:
    void on_pbSearch_clicked();
    void on_pbReplace_clicked();
    void on_pbcancel_clicked();
    void on_pbSave_clicked();
    void on_leSearch_textChanged(const QString &text);
    void on_pbReplaceAll_clicked();
    void on_tePlsText_textChanged();
    void teSelectionChanged();
    void on_pbRedo_clicked();
    void on_pbUndo_clicked();
    void on_pbCheckPls_clicked();
    void on_pbBrowse_clicked();
    void on_pbLoadLocal8_clicked();

    // Every way out gives the player its keyboard control back.
    void done(int result) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool showFileText(bool asWindows1252);
    void refuse(const QString &reason);
    // Gives every occurrence the highlight, recording no undo count.
    void highlightAll(const QString &text);
    void moveCursorToStart();
    int undoSteps() const;
    // One tool action, to be undone and redone as a whole.
    void recordUndo(int stepsBefore);
    void replaceSelectionWithChosenFile(const QString &selection);
    // Moves the last count of `from` onto `to`, taking that many steps.
    void replaySteps(QList<int> &from, QList<int> &to, void (QTextDocument::*step)());

    static FileChooser fileChooser;

    bool highlightsCleared = true;
    std::unique_ptr<Ui::PlsEdit> ui;
    QString filePath;
    QTextCharFormat markFormat;
    QList<int> redoCounts;
    QList<int> undoCounts;
};
