#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <array>
#include <memory>

class QMouseEvent;
class QPlainTextEdit;
class QSqlQuery;

namespace Ui {
class NewQueryDlg;
}

// The search editor: builds a saved search over the library from a form of
// text fields, comparisons and switches, or takes a statement typed by hand
// in its expert pane, and stores it in table "userqueries". exec() returns
// 1 once the search is saved, -1 after Cancel and 0 after Escape or the
// window's close button; only after 1 do queryId, queryName and querySql
// hold the saved search. The player's keys are off while it is open.
class NewQueryDlg : public QDialog
{
    Q_OBJECT

public:
    // `id` -1 prepares a new search; any other opens that stored search.
    NewQueryDlg(QWidget *parent, int id);
    ~NewQueryDlg() override;

    // The statement from the form into `statement`; with a save statement
    // given, its named values are bound as well.
    void buildQuery(QSqlQuery *bindTarget, QString &statement);
    // One text field's clause: its terms compared exactly or as substrings.
    bool buildTextClause(QString &text, const QString &column, QString &clause, bool exact, bool caseSensitive) const;
    // `op` 0 "<", 1 "=", 2 ">".
    static bool buildYearClause(QString &text, const QString &column, QString &clause, int op);
    static bool buildNumberClause(QString &text, const QString &column, QString &clause, int op);
    int flags() const;
    void setFlags(int flags);
    void fillGenreBox();
    void showRating(int value);

    int queryId = -1;
    QString queryName;
    QString querySql;
    QString storedSql;
    int ratingValue = -1;
    int starCount = 0;
    QPlainTextEdit *expertEdit = nullptr;
    bool expertShown = false;

public slots:
    // Every way out gives the player's keys back.
    void done(int result) override;
    void on_pbOk_clicked();
    void on_pbCancel_clicked();
    void on_pbExpert_clicked();
    void on_cboGenres_textActivated(const QString &genre);
    void labelMousePressed(QMouseEvent *event);
    void on_pbExecute_clicked();
    void on_pbRebuild_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void loadSearch(int id);
    // Whether the stored statement is what the form gives, written with
    // either kind of quotes: searches saved before single quotes were used
    // still open in the form.
    bool storedStatementMatchesForm();
    void openExpertPane();
    void closeExpertPane();
    // A term as a literal of the statement; `legacyQuotes` only while the
    // form is compared with an old stored statement.
    QString literal(const QString &text) const;
    bool save();

    std::unique_ptr<Ui::NewQueryDlg> ui;
    std::array<QPixmap, 6> starPixmaps;
    bool legacyQuotes = false;
};
