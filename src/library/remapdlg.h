#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class RemapDlg;
}

// The modal dialog in which the user states where stored paths moved to,
// and which rewrites them: for one import (table mode, its root folder in
// the old path) or, chosen by globalReplace, for the whole library. The
// caller builds it, calls setTable, runs exec and, when that returned 1,
// reads newPath. Closing the window changes nothing.
class RemapDlg : public QDialog
{
    Q_OBJECT

public:
    // The table name that chooses the whole library.
    static const QString globalReplace;

    explicit RemapDlg(QWidget *parent = nullptr);
    ~RemapDlg() override;

    // An import table's name (table mode), or globalReplace.
    void setTable(const QString &name);

    // The new path of the last remap: without blanks around it, with '/'
    // separators and no final '/'.
    QString newPath() const { return newPathText; }

private slots:
    void on_pbRemap_clicked();
    void on_pbBrowse_clicked();
    void on_leNewPath_textChanged(const QString &text);
    void on_leOldPath_textChanged(const QString &text);
    void on_pbXch_clicked();

private:
    QString oldPath() const;
    QString typedNewPath() const;
    // The library not locked, both paths given, and the old one more than
    // the root: a remap of "/" or of nothing would rewrite every path.
    bool remapAllowed() const;
    void updateRemapButton();
    // What a remap that could not be put back left changed, and how to
    // finish it.
    QString unfinishedText() const;
    static QString changeKind(const QString &table, const QString &column);

    QString newPathText;
    QString tableName;
    std::unique_ptr<Ui::RemapDlg> ui;
    bool global = false;
};
