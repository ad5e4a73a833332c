/*
 * Turns a form of search criteria into an SQL statement and stores both as one row of userqueries,
 * or edits such a row. Loading fills the form and rebuilds the statement from it; if that differs
 * from the stored text, the expert pane opens, where the statement is edited by hand. Saving runs
 * buildQuery again to bind the fields, and the pane's text takes precedence while it is open. The
 * caller reads queryId, queryName and querySql once the dialog has closed. Stored and rebuilt
 * statements are compared as plain text, so blanks and clause order are part of the format.
 */
#include "newquerydlg.h"

#include "ui_newquerydlg.h"

#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/trackrecord.h"
#include "library/dbaccess.h"
#include "library/librarytables.h"
#include "library/tags/tracktags.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Indexed by op, 0 to 2, which is one less than the values 1 to 3 that comparisonBits packs. The
// rating row runs the other way, from greater to less, and picks its sign in buildQuery.
const QString comparisonSigns[] = {QStringLiteral("<"), QStringLiteral("="), QStringLiteral(">")};

// A field's terms: each in double quotes, separated by commas or blanks.
// Letters and digits of any script count as word characters.
const QRegularExpression &termPattern()
{
    // Inside the brackets, '-\. is a range from the apostrophe to the full stop, so parentheses,
    // asterisk, plus, comma and hyphen may also be part of a term. The double quote may not, which
    // is what ends the term.
    static const QRegularExpression pattern(QStringLiteral("\\s*\"\\s*([\\w\\d'-\\.\\s]+)\"\\s*,*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// "( a OR  b)" from the pieces "a OR  b OR ".
QString wrapPieces(const QString &pieces)
{
    // Cutting at the last separator drops just the one behind the final piece; a term that itself
    // holds " OR " stays whole.
    return QLatin1Char('(') + pieces.left(pieces.lastIndexOf(QLatin1String(" OR "))) + QLatin1Char(')');
}

// Bound as text: a null QString would store NULL.
const QString emptyText = QStringLiteral("");

// Two bits of the flags word as the index of the checked button of a row
// of three; 0 leaves the row as it is.
void checkComparison(int value, QRadioButton *first, QRadioButton *second, QRadioButton *third)
{
    // The null entry shifts the buttons to indexes 1 to 3. Callers mask the value with 3, which
    // keeps it inside the array.
    QRadioButton *buttons[] = {nullptr, first, second, third};
    if (value > 0)
        buttons[value]->setChecked(true);
}

int comparisonBits(const QRadioButton *first, const QRadioButton *second)
{
    // The third button is the fallback, so the result is never 0. A 0 in the flags word therefore
    // means that the row's criterion was switched off.
    return first->isChecked() ? 1 : second->isChecked() ? 2 : 3;
}

} // namespace

NewQueryDlg::NewQueryDlg(QWidget *parent, int id)
    : QDialog(parent)
    , queryId(id)
    , ui(std::make_unique<Ui::NewQueryDlg>())
{
    ui->setupUi(this);
    // Pairs with KeyControl::restore in done(); a dialog destroyed without passing through done()
    // would leave the suspension in place.
    KeyControl::suspend();
    ui->pbExecute->hide();
    ui->pbRebuild->hide();
    fillGenreBox();
    connect(ui->lbRating, &NLabel::mousePressed, this, &NewQueryDlg::labelMousePressed);
    for (int stars = 0; stars < int(starPixmaps.size()); ++stars)
        starPixmaps[size_t(stars)] = QPixmap(QStringLiteral(":/images/star_%1.png").arg(stars));

    if (id == -1) {
        // The proposed name carries the row count: four stored searches give "Search-4", an empty
        // table "Search-0". "Search-1" is used if the count fails.
        QSqlQuery count(databaseConnection);
        if (count.exec(QStringLiteral("SELECT COUNT(*) FROM userqueries")) && count.next())
            ui->leQname->setText(tr("Search-") + QString::number(count.value(0).toInt()));
        else
            ui->leQname->setText(tr("Search-1"));
        return;
    }
    // The form must be filled before the comparison, which rebuilds the statement from the
    // widgets. On a mismatch the pane has to open, because save() would otherwise replace a
    // statement written by hand with the one built from the form.
    loadSearch(id);
    if (!storedStatementMatchesForm())
        openExpertPane();
}

NewQueryDlg::~NewQueryDlg() = default;

void NewQueryDlg::loadSearch(int id)
{
    QSqlQuery query(databaseConnection);
    query.prepare(QStringLiteral("SELECT id, name,titleq,commentq,albumq,artistq,genreq,ratingq,yearq,flags,qtext,"
                                 "composerq,playcountq,performerq FROM userqueries WHERE id=?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return;
    // Column numbers follow the SELECT list above, where composerq, playcountq and performerq come
    // after qtext. A new column belongs at the end, or the numbers below shift.
    const auto text = [&query](int column) { return query.value(column).toString(); };
    ui->leQname->setText(text(1));
    ui->leTitle->setText(text(2));
    ui->leComment->setText(text(3));
    ui->leAlbum->setText(text(4));
    ui->leArtist->setText(text(5));
    ui->leGenre->setText(text(6));
    ui->leComposer->setText(text(11));
    ui->lePerformer->setText(text(13));
    // -1 stands for an inactive rating. An empty ratingq converts to 0, not -1, so the box is
    // ticked for it.
    ratingValue = text(7).toInt();
    ui->cbActiveRating->setChecked(ratingValue != -1);
    if (ratingValue != -1)
        showRating(ratingValue);
    ui->leYear->setText(text(8));
    // The flags word has no bit of its own for an active year or play count; a text that isn't
    // empty is what ticks these boxes.
    ui->cbActiveYear->setChecked(!text(8).isEmpty());
    setFlags(query.value(9).toInt());
    storedSql = text(10);
    ui->lePlayCount->setText(text(12));
    ui->cbActivPlaycount->setChecked(!text(12).isEmpty());
}

bool NewQueryDlg::storedStatementMatchesForm()
{
    // buildQuery also writes querySql, so the second build with the older quotes overwrites it.
    // That is why the first result is put back below, and why legacyQuotes must be off again
    // before anything else builds a statement. A search that matches in its older form keeps the
    // pane closed and gets the current quoting when it is next saved.
    QString rebuilt;
    buildQuery(nullptr, rebuilt);
    if (rebuilt == storedSql)
        return true;
    legacyQuotes = true;
    QString legacy;
    buildQuery(nullptr, legacy);
    legacyQuotes = false;
    querySql = rebuilt;
    return legacy == storedSql;
}

void NewQueryDlg::done(int result)
{
    // QDialog sends Escape and the closing of the window through done() as well, so this one place
    // covers each way of ending the dialog.
    KeyControl::restore();
    QDialog::done(result);
}

void NewQueryDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi has just reset the button to the form's own text, which is wrong while the
        // pane is open.
        if (expertShown)
            ui->pbExpert->setText(tr("<< Expert"));
    }
}

void NewQueryDlg::fillGenreBox()
{
    ui->cboGenres->clear();
    if (dbAccess)
        ui->cboGenres->addItems(dbAccess->genreCounts.keys());
}

// ---- The flags word ---------------------------------------------------------------

int NewQueryDlg::flags() const
{
    // Single bits hold the check boxes; two-bit fields at 4, 6 and 12 hold the year, rating and
    // play count rows. An exact title, year "equal" and AND give 0x1 + (2 << 4) + 0x600 = 0x621.
    // setFlags reads the same layout, so both must change together, and stored rows depend on it.
    int word = 0;
    const auto setBit = [&word](bool on, int bit) {
        if (on)
            word |= bit;
    };
    setBit(ui->cbTitleExact->isChecked(), 0x1);
    setBit(ui->cbArtistExact->isChecked(), 0x2);
    setBit(ui->cbCommentExact->isChecked(), 0x4);
    setBit(ui->cbAlbumExact->isChecked(), 0x8);
    if (ui->cbActiveYear->isChecked())
        word |= comparisonBits(ui->rbYearEarly, ui->rbYearEqual) << 4;
    if (ui->cbActiveRating->isChecked())
        word |= comparisonBits(ui->rbRatingBetter, ui->rbRatingEqual) << 6;
    setBit(ui->cbCase->isChecked(), 0x100);
    setBit(ui->rbAnd->isChecked(), 0x600);
    setBit(ui->cbComposerExact->isChecked(), 0x800);
    if (ui->cbActivPlaycount->isChecked())
        word |= comparisonBits(ui->rbPCLess, ui->rbPCEqual) << 12;
    setBit(ui->cbNoDuplicates->isChecked(), 0x4000);
    setBit(ui->cbPerformerExact->isChecked(), 0x8000);
    return word;
}

// Reverses flags() except for the three boxes that activate year, rating and play count;
// loadSearch sets those from the stored texts.
void NewQueryDlg::setFlags(int flags)
{
    ui->cbTitleExact->setChecked(flags & 0x1);
    ui->cbArtistExact->setChecked(flags & 0x2);
    ui->cbCommentExact->setChecked(flags & 0x4);
    ui->cbAlbumExact->setChecked(flags & 0x8);
    ui->cbCase->setChecked(flags & 0x100);
    ui->cbComposerExact->setChecked(flags & 0x800);
    ui->cbNoDuplicates->setChecked(flags & 0x4000);
    ui->cbPerformerExact->setChecked(flags & 0x8000);
    (flags & 0x600 ? ui->rbAnd : ui->rbOr)->setChecked(true);
    // With 0x621, shifting by 4 gives 0x62, and masking with 3 leaves 2, the "equal" button.
    checkComparison((flags >> 4) & 3, ui->rbYearEarly, ui->rbYearEqual, ui->rbYearLater);
    checkComparison((flags >> 6) & 3, ui->rbRatingBetter, ui->rbRatingEqual, ui->rbRatingLess);
    checkComparison((flags >> 12) & 3, ui->rbPCLess, ui->rbPCEqual, ui->rbPCMore);
}

// ---- The statement ------------------------------------------------------------------

QString NewQueryDlg::literal(const QString &text) const
{
    // The plain double quotes need no escaping: terms come out of termPattern, which admits no
    // double quote.
    return legacyQuotes ? QLatin1Char('"') + text + QLatin1Char('"') : sqlTextLiteral(text);
}

// Terms are single-quoted literals: a term in double quotes that names a
// column ("Genre", "Comment") would be read as that column.
bool NewQueryDlg::buildTextClause(QString &text, const QString &column, QString &clause, bool exact,
                                  bool caseSensitive) const
{
    if (text.isEmpty())
        return false;
    // Text without quotes is one term, blanks included: Louis Armstrong becomes "Louis Armstrong".
    // Once there is a double quote, the quoted parts alone count, so Louis "Armstrong" searches
    // for Armstrong.
    if (!text.contains(QLatin1Char('"')))
        text = QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
    text = text.trimmed();
    const QString lowerColumn = QStringLiteral("LOWER(%1)").arg(column);
    QString pieces;
    // Each match takes at least two quotes and a character off the text, so the loop ends; a rest
    // that doesn't match is dropped.
    while (!text.isEmpty()) {
        const QRegularExpressionMatch match = termPattern().match(text);
        if (!match.hasMatch())
            break;
        const QString term = match.captured(1).trimmed();
        // The blanks differ between the four forms and must stay as they are, or
        // storedStatementMatchesForm would no longer recognise stored searches.
        if (exact && caseSensitive)
            pieces += QLatin1Char(' ') + column + QLatin1Char('=') + literal(term);
        else if (exact)
            pieces += QLatin1Char(' ') + lowerColumn + QStringLiteral("=LOWER(") + literal(term) + QLatin1Char(')');
        else if (caseSensitive)
            pieces += column + QStringLiteral(" LIKE ") + literal(QLatin1Char('%') + term + QLatin1Char('%'));
        else
            pieces += QLatin1Char(' ') + lowerColumn + QStringLiteral(" LIKE LOWER(")
                      + literal(QLatin1Char('%') + term + QLatin1Char('%')) + QLatin1Char(')');
        pieces += QLatin1String(" OR ");
        text = text.mid(match.capturedEnd());
    }
    // Without a usable term the field adds no clause, and buildQuery stores it as empty text.
    if (pieces.isEmpty())
        return false;
    clause = wrapPieces(pieces);
    return true;
}

// Four-digit years, each closed by a comma: "1950, 1960" gives both, while
// in "1950 1960" only 1960 is closed by the comma added at the end.
bool NewQueryDlg::buildYearClause(QString &text, const QString &column, QString &clause, int op)
{
    if (text.isEmpty())
        return false;
    text += QLatin1Char(',');
    static const QRegularExpression year(QStringLiteral("\\s*(\\d{4})\\s*,\\s*"));
    QString pieces;
    while (!text.isEmpty()) {
        const QRegularExpressionMatch match = year.match(text);
        if (!match.hasMatch())
            break;
        // The year goes in unquoted, since the pattern lets nothing but four digits through.
        // "1950, 1960" with op 1 gives "( year=1950 OR  year=1960)".
        pieces += QLatin1Char(' ') + column + comparisonSigns[op] + match.captured(1).trimmed() + QLatin1String(" OR ");
        text = text.mid(match.capturedEnd());
    }
    if (pieces.isEmpty())
        return false;
    clause = wrapPieces(pieces);
    return true;
}

// One digit only: "12" compares with 1, as stored searches expect.
bool NewQueryDlg::buildNumberClause(QString &text, const QString &column, QString &clause, int op)
{
    if (text.isEmpty())
        return false;
    text += QLatin1Char(',');
    static const QRegularExpression digit(QStringLiteral("\\s*(\\d)\\s*"));
    const QRegularExpressionMatch match = digit.match(text);
    if (!match.hasMatch())
        return false;
    // The " OR " is added just for wrapPieces to cut off again; a 3 with op 2 gives "(
    // playcount>3)".
    clause = wrapPieces(QLatin1Char(' ') + column + comparisonSigns[op] + match.captured(1) + QLatin1String(" OR "));
    return true;
}

// With a bindTarget, which must already be prepared, this also binds the form's values to it; with
// null it builds the text alone. Either way it changes members: querySql, queryName, and
// ratingValue when the rating is inactive.
void NewQueryDlg::buildQuery(QSqlQuery *bindTarget, QString &statement)
{
    // No blank follows the word: text, year and play count clauses open with a parenthesis, and
    // the rating brings its own blank, as in "( genre='Jazz') AND rating > 3".
    const QString joiningWord = ui->rbAnd->isChecked() ? QStringLiteral(" AND") : QStringLiteral(" OR");
    QString condition;
    const auto join = [&](const QString &clause) {
        if (!condition.isEmpty())
            condition += joiningWord;
        condition += clause;
    };
    const auto bind = [bindTarget](const char *name, const QVariant &value) {
        if (bindTarget)
            bindTarget->bindValue(QLatin1String(name), value);
    };

    struct TextField
    {
        const QLineEdit *edit;
        bool exact;
        bool caseSensitive;
        const char *column;
        const char *placeholder;
    };
    const bool caseSensitive = ui->cbCase->isChecked();
    // The order here is the order of the clauses in the statement, so moving a row would make
    // stored searches differ from their rebuilt text. Genre ignores the check boxes and is
    // compared exactly, case included.
    const TextField fields[] = {
        {ui->leTitle, ui->cbTitleExact->isChecked(), caseSensitive, "title", ":titleq"},
        {ui->leArtist, ui->cbArtistExact->isChecked(), caseSensitive, "artist", ":artistq"},
        {ui->leComposer, ui->cbComposerExact->isChecked(), caseSensitive, "composer", ":composerq"},
        {ui->lePerformer, ui->cbPerformerExact->isChecked(), caseSensitive, "performer", ":performerq"},
        {ui->leComment, ui->cbCommentExact->isChecked(), caseSensitive, "comment", ":commentq"},
        {ui->leGenre, true, true, "genre", ":genreq"},
        {ui->leAlbum, ui->cbAlbumExact->isChecked(), caseSensitive, "album", ":albumq"},
    };
    for (const TextField &field : fields) {
        // A copy, because buildTextClause consumes its text; what gets stored is the field as
        // typed.
        QString text = field.edit->text();
        QString clause;
        if (buildTextClause(text, QLatin1String(field.column), clause, field.exact, field.caseSensitive)) {
            join(clause);
            bind(field.placeholder, field.edit->text());
        } else {
            bind(field.placeholder, emptyText);
        }
    }

    const auto comparison = [&](const char *placeholder, QLineEdit *edit, const char *column, int op,
                                bool (*build)(QString &, const QString &, QString &, int)) {
        QString text = edit->text();
        QString clause;
        if (build(text, QLatin1String(column), clause, op)) {
            join(clause);
            bind(placeholder, edit->text());
        } else {
            bind(placeholder, emptyText);
        }
    };
    // While the box is off, :yearq stays unbound and no text is stored, which loadSearch reads as
    // an unticked box. The play count works the same way.
    if (ui->cbActiveYear->isChecked())
        comparison(":yearq", ui->leYear, "year", ui->rbYearEarly->isChecked() ? 0 : ui->rbYearEqual->isChecked() ? 1 : 2,
                   &NewQueryDlg::buildYearClause);

    // Three cases are stored: "-1" for an inactive rating, empty text for an active one that
    // yields no clause (no stars chosen, or "less" with 0), and otherwise the number.
    if (!ui->cbActiveRating->isChecked()) {
        ratingValue = -1;
        bind(":ratingq", QStringLiteral("-1"));
    } else if (ratingValue == -1 || (ui->rbRatingLess->isChecked() && ratingValue == 0)) {
        bind(":ratingq", emptyText);
    } else {
        if (!condition.isEmpty())
            condition += joiningWord;
        const QString sign = ui->rbRatingBetter->isChecked() ? QStringLiteral(">")
                             : ui->rbRatingEqual->isChecked() ? QStringLiteral("=")
                                                              : QStringLiteral("<");
        condition += QStringLiteral(" rating %1 %2").arg(sign).arg(ratingValue);
        bind(":ratingq", QString::number(ratingValue));
    }

    if (ui->cbActivPlaycount->isChecked())
        comparison(":playcountq", ui->lePlayCount, "playcount",
                   ui->rbPCLess->isChecked() ? 0 : ui->rbPCEqual->isChecked() ? 1 : 2, &NewQueryDlg::buildNumberClause);

    // Always AND and without parentheses: under OR it binds to the last
    // criterion only, as stored searches expect.
    if (ui->cbNoDuplicates->isChecked() && !condition.isEmpty())
        condition += QLatin1String(" AND flags&1=0");

    // Without criteria querySql keeps its former value, and that value is also what the caller
    // receives in statement.
    if (!condition.isEmpty()) {
        querySql = TrackRecord::selectWhere(condition);
        bind(":qtext", querySql);
    } else if (expertShown && !expertEdit->toPlainText().isEmpty()) {
        bind(":qtext", expertEdit->toPlainText());
    }
    queryName = ui->leQname->text();
    bind(":name", queryName);
    bind(":flags", flags());
    statement = querySql;
}

// ---- Buttons ------------------------------------------------------------------------

bool NewQueryDlg::save()
{
    QSqlQuery query(databaseConnection);
    if (queryId == -1) {
        query.prepare(QStringLiteral(
            "INSERT INTO userqueries(id, name, titleq, artistq, composerq, performerq, genreq, albumq, commentq, "
            "ratingq, yearq, playcountq, flags, qtext) VALUES(:id,:name,:titleq,:artistq,:composerq,:performerq,"
            ":genreq,:albumq,:commentq,:ratingq,:yearq,:playcountq,:flags,:qtext)"));
    } else {
        query.prepare(QStringLiteral(
            "UPDATE userqueries SET name=:name, titleq=:titleq, artistq=:artistq, genreq=:genreq, albumq=:albumq, "
            "commentq=:commentq, composerq=:composerq, performerq=:performerq, ratingq=:ratingq, yearq=:yearq, "
            "playcountq=:playcountq, flags=:flags, qtext=:qtext WHERE id=:searchId"));
        query.bindValue(QStringLiteral(":searchId"), queryId);
    }
    // Binding comes after prepare, and the expert text after buildQuery, which sets both querySql
    // and :qtext itself; in the other order the form's statement would win. :id is not bound here,
    // and the new row's number is read back below.
    QString statement;
    buildQuery(&query, statement);
    if (expertShown) {
        querySql = expertEdit->toPlainText();
        query.bindValue(QStringLiteral(":qtext"), querySql);
    }
    // On failure queryId stays as it was and the dialog stays open, so pressing OK again repeats
    // the same INSERT or UPDATE.
    if (!query.exec()) {
        QMessageBox::warning(this, tr("Save Search"),
                             tr("The search could not be saved; the library may be busy. Please try again.")
                                 + QStringLiteral("\n\n") + query.lastError().text());
        return false;
    }
    if (queryId == -1)
        queryId = query.lastInsertId().toInt();
    return true;
}

void NewQueryDlg::on_pbOk_clicked()
{
    if (save())
        done(1);
}

void NewQueryDlg::on_pbCancel_clicked()
{
    // MusicTree::newSearch accepts 1 alone, so -1 and the 0 that Escape yields both discard the
    // search.
    done(-1);
}

void NewQueryDlg::on_cboGenres_textActivated(const QString &genre)
{
    const QString quoted = QLatin1Char('"') + genre + QLatin1Char('"');
    const QString current = ui->leGenre->text();
    // Quoted genres side by side are separate terms joined by OR: "Jazz" "Blues" finds either.
    ui->leGenre->setText(current.isEmpty() ? quoted : current + QLatin1Char(' ') + quoted);
}

void NewQueryDlg::labelMousePressed(QMouseEvent *event)
{
    // The label is split into five equal zones numbered 0 to 4: at a width of 100, a press at 45
    // gives 225 / 100 = 2. The lower bound of 1 prevents a division by zero.
    const int width = std::max(1, ui->lbRating->width());
    const int clicked = int(event->position().x()) * 5 / width;
    ratingValue = ratingFromStarClick(clicked, starCount);
    showRating(ratingValue);
}

void NewQueryDlg::showRating(int value)
{
    const int stars = starsForRating(value);
    // A negative count leaves picture and starCount untouched; starCount feeds the next click's
    // calculation.
    if (stars < 0)
        return;
    ui->lbRating->setPixmap(starPixmaps[size_t(stars)]);
    starCount = stars;
}

// ---- The expert pane ----------------------------------------------------------------

void NewQueryDlg::on_pbExpert_clicked()
{
    if (expertShown)
        closeExpertPane();
    else
        openExpertPane();
}

void NewQueryDlg::openExpertPane()
{
    if (!expertEdit) {
        expertEdit = new QPlainTextEdit(this);
        expertEdit->setObjectName(QStringLiteral("expertEdit"));
        expertEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    ui->pbExecute->show();
    ui->pbRebuild->show();
    // The button row must be the last item of the layout. It is taken out and added again so that
    // the editor lands above it; closing deletes the editor, which leaves the row last for the
    // next opening.
    QLayoutItem *buttonRow = ui->verticalLayout_6->takeAt(ui->verticalLayout_6->count() - 1);
    ui->verticalLayout_6->addWidget(expertEdit);
    ui->verticalLayout_6->addItem(buttonRow);
    ui->pbExpert->setText(tr("<< Expert"));
    expertShown = true;
    // A stored search shows its stored text even if the form has been edited since;
    // on_pbRebuild_clicked replaces it with the form's statement.
    if (queryId == -1) {
        QString statement;
        buildQuery(nullptr, statement);
        expertEdit->setPlainText(querySql);
    } else {
        expertEdit->setPlainText(storedSql);
    }
}

void NewQueryDlg::closeExpertPane()
{
    // Edits in the pane are lost here, and a later save uses the form again. The pointer must be
    // null afterwards, as openExpertPane creates an editor only then.
    delete expertEdit;
    expertEdit = nullptr;
    ui->pbExecute->hide();
    ui->pbRebuild->hide();
    resize(sizeHint());
    ui->pbExpert->setText(tr("Expert >>"));
    expertShown = false;
}

// The statement runs inside a transaction that is always rolled back: a
// test never changes the library, whatever the statement does.
void NewQueryDlg::on_pbExecute_clicked()
{
    // If no transaction can be started the statement isn't run at all, since nothing could undo
    // it.
    if (!databaseConnection.transaction()) {
        ui->lbQueryStatus->setText(databaseConnection.lastError().text());
        return;
    }
    QSqlQuery query(databaseConnection);
    query.exec(expertEdit->toPlainText());
    const QSqlError error = query.lastError();
    // Ends the statement before the rollback, as a result set still open can hinder it; the error
    // was copied beforehand for the status line.
    query.finish();
    databaseConnection.rollback();
    ui->lbQueryStatus->setText(error.type() == QSqlError::NoError ? tr("No Error") : error.text());
}

void NewQueryDlg::on_pbRebuild_clicked()
{
    // buildQuery doesn't touch querySql when the form has no criteria; without clearing it, the
    // pane would show the previous statement instead of an empty one.
    querySql.clear();
    QString statement;
    buildQuery(nullptr, statement);
    expertEdit->setPlainText(querySql);
}
