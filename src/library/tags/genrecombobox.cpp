/*
 * Offers genres in an editable box that is shown over a table row while that row is edited. Names
 * come from the library's genre counts and, if wanted, from the built-in list; they live in an
 * item model behind a sorting proxy, so the box's indexes are sorted rows, not the order of
 * adding. The proxy does not sort by itself, so whatever adds entries must sort afterwards.
 * openForRow and closeEditor frame an edit, and the edited row is -1 outside it.
 */
#include "genrecombobox.h"

#include "frame/globals.h"
#include "library/dbaccess.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>

// Written out here: the tag library's own list spells several names
// differently ("Psychedelic", "Bebop", "Thrash Metal", "J-Pop", ...).
const QStringList builtInGenreNames = {
    QStringLiteral("Blues"), QStringLiteral("Classic Rock"), QStringLiteral("Country"), QStringLiteral("Dance"),
    QStringLiteral("Disco"), QStringLiteral("Funk"), QStringLiteral("Grunge"), QStringLiteral("Hip-Hop"),
    QStringLiteral("Jazz"), QStringLiteral("Metal"), QStringLiteral("New Age"), QStringLiteral("Oldies"),
    QStringLiteral("Other"), QStringLiteral("Pop"), QStringLiteral("R&B"), QStringLiteral("Rap"),
    QStringLiteral("Reggae"), QStringLiteral("Rock"), QStringLiteral("Techno"), QStringLiteral("Industrial"),
    QStringLiteral("Alternative"), QStringLiteral("Ska"), QStringLiteral("Death Metal"), QStringLiteral("Pranks"),
    QStringLiteral("Soundtrack"), QStringLiteral("Euro-Techno"), QStringLiteral("Ambient"), QStringLiteral("Trip-Hop"),
    QStringLiteral("Vocal"), QStringLiteral("Jazz+Funk"), QStringLiteral("Fusion"), QStringLiteral("Trance"),
    QStringLiteral("Classical"), QStringLiteral("Instrumental"), QStringLiteral("Acid"), QStringLiteral("House"),
    QStringLiteral("Game"), QStringLiteral("Sound Clip"), QStringLiteral("Gospel"), QStringLiteral("Noise"),
    QStringLiteral("AlternRock"), QStringLiteral("Bass"), QStringLiteral("Soul"), QStringLiteral("Punk"),
    QStringLiteral("Space"), QStringLiteral("Meditative"), QStringLiteral("Instrumental Pop"),
    QStringLiteral("Instrumental Rock"), QStringLiteral("Ethnic"), QStringLiteral("Gothic"), QStringLiteral("Darkwave"),
    QStringLiteral("Techno-Industrial"), QStringLiteral("Electronic"), QStringLiteral("Pop-Folk"),
    QStringLiteral("Eurodance"), QStringLiteral("Dream"), QStringLiteral("Southern Rock"), QStringLiteral("Comedy"),
    QStringLiteral("Cult"), QStringLiteral("Gangsta"), QStringLiteral("Top 40"), QStringLiteral("Christian Rap"),
    QStringLiteral("Pop/Funk"), QStringLiteral("Jungle"), QStringLiteral("Native American"), QStringLiteral("Cabaret"),
    QStringLiteral("New Wave"), QStringLiteral("Psychadelic"), QStringLiteral("Rave"), QStringLiteral("Showtunes"),
    QStringLiteral("Trailer"), QStringLiteral("Lo-Fi"), QStringLiteral("Tribal"), QStringLiteral("Acid Punk"),
    QStringLiteral("Acid Jazz"), QStringLiteral("Polka"), QStringLiteral("Retro"), QStringLiteral("Musical"),
    QStringLiteral("Rock & Roll"), QStringLiteral("Hard Rock"), QStringLiteral("Folk"), QStringLiteral("Folk-Rock"),
    QStringLiteral("National Folk"), QStringLiteral("Swing"), QStringLiteral("Fast Fusion"), QStringLiteral("Bebob"),
    QStringLiteral("Latin"), QStringLiteral("Revival"), QStringLiteral("Celtic"), QStringLiteral("Bluegrass"),
    QStringLiteral("Avantgarde"), QStringLiteral("Gothic Rock"), QStringLiteral("Progressive Rock"),
    QStringLiteral("Psychedelic Rock"), QStringLiteral("Symphonic Rock"), QStringLiteral("Slow Rock"),
    QStringLiteral("Big Band"), QStringLiteral("Chorus"), QStringLiteral("Easy Listening"), QStringLiteral("Acoustic"),
    QStringLiteral("Humour"), QStringLiteral("Speech"), QStringLiteral("Chanson"), QStringLiteral("Opera"),
    QStringLiteral("Chamber Music"), QStringLiteral("Sonata"), QStringLiteral("Symphony"), QStringLiteral("Booty Bass"),
    QStringLiteral("Primus"), QStringLiteral("Porn Groove"), QStringLiteral("Satire"), QStringLiteral("Slow Jam"),
    QStringLiteral("Club"), QStringLiteral("Tango"), QStringLiteral("Samba"), QStringLiteral("Folklore"),
    QStringLiteral("Ballad"), QStringLiteral("Power Ballad"), QStringLiteral("Rhythmic Soul"),
    QStringLiteral("Freestyle"), QStringLiteral("Duet"), QStringLiteral("Punk Rock"), QStringLiteral("Drum Solo"),
    QStringLiteral("A capella"), QStringLiteral("Euro-House"), QStringLiteral("Dance Hall"), QStringLiteral("Goa"),
    QStringLiteral("Drum & Bass"), QStringLiteral("Club-House"), QStringLiteral("Hardcore"), QStringLiteral("Terror"),
    QStringLiteral("Indie"), QStringLiteral("Britpop"), QStringLiteral("Worldbeat"), QStringLiteral("Polsk Punk"),
    QStringLiteral("Beat"), QStringLiteral("Christian Gangsta Rap"), QStringLiteral("Heavy Metal"),
    QStringLiteral("Black Metal"), QStringLiteral("Crossover"), QStringLiteral("Contemporary Christian"),
    QStringLiteral("Christian Rock"), QStringLiteral("Merengue"), QStringLiteral("Salsa"),
    QStringLiteral("Trash Metal"), QStringLiteral("Anime"), QStringLiteral("JPop"), QStringLiteral("Synthpop"),
    QStringLiteral("Cortina"),
};

namespace {

// The library's names for tracks without a genre (untranslated and German):
// a placeholder, never a genre to pick.
bool isPlaceholder(const QString &name)
{
    // The comparison is exact, with the leading space and the case: a genre spelled "Leer" is
    // kept.
    return name == QLatin1String(" NOT SET") || name == QLatin1String("LEER");
}

bool isNotSet(const QString &upperName)
{
    // Expects a name already in upper case, as lessThan passes it.
    return upperName == QLatin1String(" NOT SET");
}

} // namespace

// Orders names without regard to case, with " NOT SET" before all others. For " NOT SET" and
// "Rock" the first test gives true; the other way round the second gives false. "rock" and "ROCK"
// count as equal here, although findEntry tells them apart.
bool mySortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString l = sourceModel()->data(left).toString().toUpper();
    const QString r = sourceModel()->data(right).toString().toUpper();
    // Two names that both read " NOT SET" are equal: a sort needs an order
    // in which no name comes before itself.
    if (isNotSet(l))
        return !isNotSet(r);
    if (isNotSet(r))
        return false;
    return l < r;
}

GenreComboBox::GenreComboBox(QWidget *parent)
    : QComboBox(parent)
{
    sortProxy = new mySortProxy(this);
    // Automatic sorting is off, so filling a model does not sort again for each row; addEntry and
    // fillGenres call sort themselves.
    sortProxy->setDynamicSortFilter(false);
    // An empty model to start with, so that entries() has something to return before the first
    // fill; fillGenres replaces and deletes it.
    sortProxy->setSourceModel(new QStandardItemModel(sortProxy));
    setModel(sortProxy);
    fillGenres(ownGenresOnly);
    connect(view(), &QAbstractItemView::doubleClicked, this, &GenreComboBox::on_doubleClicked);
}

QStandardItemModel *GenreComboBox::entries() const
{
    // The cast holds because the constructor and fillGenres set nothing but a QStandardItemModel
    // as the source.
    return static_cast<QStandardItemModel *>(sortProxy->sourceModel());
}

void GenreComboBox::addEntry(const QString &text, bool alignRight)
{
    auto *entry = new QStandardItem(text);
    if (alignRight)
        entry->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entries()->appendRow(entry);
    // The new row was appended at the end of the source; only this sort brings it to its place,
    // and it may shift the rows of other entries. Indexes found before are then out of date.
    sortProxy->sort(0);
}

// Gives the sorted row, or -1. Case counts: with "Rock" in the list, "rock" is not found and can
// become an entry of its own.
int GenreComboBox::findEntry(const QString &text) const
{
    return findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Rebuilds the whole list, so entries that were added by hand and are not among the library's
// genres are lost. It also sets up the editor's look and closes it, which ends any edit in
// progress.
void GenreComboBox::fillGenres(bool ownGenresOnly)
{
    QStringList names;
    // Without a library object only the built-in names remain, or none at all if those are not
    // wanted.
    if (dbAccess) {
        for (auto name = dbAccess->genreCounts.keyBegin(); name != dbAccess->genreCounts.keyEnd(); ++name) {
            if (!isPlaceholder(*name))
                names.append(*name);
        }
    }
    if (!ownGenresOnly) {
        // A built-in name the library already has is left out, so it does not appear twice. The
        // library's names stay in front, which decides the current entry below.
        const QSet<QString> fromLibrary(names.cbegin(), names.cend());
        for (const QString &name : builtInGenreNames) {
            if (!fromLibrary.contains(name))
                names.append(name);
        }
    }

    // The new entries go in as one model, sorted once.
    auto *filled = new QStandardItemModel(0, 1, sortProxy);
    QString longest;
    for (const QString &name : names) {
        auto *entry = new QStandardItem(name);
        entry->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        filled->appendRow(entry);
        // Length is counted in characters; only the winner is measured in pixels below. Among
        // names of equal length the first one stays.
        if (name.size() > longest.size())
            longest = name;
    }
    QAbstractItemModel *previous = sortProxy->sourceModel();
    sortProxy->setSourceModel(filled);
    // Deleted only once the proxy has the new model, so the proxy and the box are never left on a
    // deleted one.
    delete previous;
    // Must come before the mapping below, which asks for the row after sorting. With the built-in
    // names alone, "Blues" is source row 0 but sorts behind "A capella" and "Acid", so the current
    // index is not 0.
    sortProxy->sort(0);
    // The first name added is the current one, as after filling a box
    // entry by entry.
    setCurrentIndex(names.isEmpty() ? -1 : sortProxy->mapFromSource(filled->index(0, 0)).row());

    minEditorWidth = fontMetrics().horizontalAdvance(longest) + 4;
    setMaxVisibleItems(15);
    // The line edit exists only from here on, so its alignment is set after this call.
    setEditable(true);
    setStyleSheet(QStringLiteral("background: rgb(239, 239, 239)"));
    closeEditor();
    lineEdit()->setAlignment(Qt::AlignLeft);
    setLayoutDirection(Qt::RightToLeft);
}

// Takes the cell's place but may reach beyond it: a cell 60 pixels wide with a longest name that
// needs 130 gets an editor of 130, at the same corner and height.
void GenreComboBox::setEditorGeometry(const QRect &rect)
{
    setGeometry(rect.x(), rect.y(), std::max(rect.width(), minEditorWidth), rect.height());
}

int GenreComboBox::selectGenre(const QString &text)
{
    lineEdit()->setText(text);
    // An empty text only clears the line edit: no entry is added, the current index stays, and the
    // 0 returned does not mean that the first entry was chosen.
    if (text.isEmpty())
        return 0;
    int index = findEntry(text);
    if (index < 0) {
        addEntry(text, false);
        // Searched again because addEntry sorts the new entry in, so its row is not known
        // beforehand.
        index = findEntry(text);
    }
    setCurrentIndex(index);
    return index;
}

void GenreComboBox::openForRow(int row)
{
    editedRow = row;
    show();
}

void GenreComboBox::closeEditor()
{
    // The row number is gone after this, so code that needs it must read it before closing.
    editedRow = -1;
    hide();
}

void GenreComboBox::keyPressEvent(QKeyEvent *event)
{
    // Only the main Return key finishes an edit; every other key, the keypad's Enter included,
    // goes to the line edit and the base class.
    if (event->key() != Qt::Key_Return) {
        lineEdit()->setFocus();
        QComboBox::keyPressEvent(event);
        return;
    }
    // Trimmed before the search, so " Rock " finds "Rock" instead of adding a second entry.
    const QString typed = lineEdit()->text().trimmed();
    if (findEntry(typed) < 0)
        addEntry(typed, true);
    closeEditor();
    // The base class never sees this Return, so its own handling of the key does not run.
    event->accept();
}

// Keeps the list open for another 200 ms, so the second click of a double click can still reach
// it. The timer is tied to this object and does not fire once the box is gone.
void GenreComboBox::hidePopup()
{
    QTimer::singleShot(200, this, &GenreComboBox::hidePopupDelayed);
}

void GenreComboBox::hidePopupDelayed()
{
    // Calls the base class directly; the override would only start the timer again.
    QComboBox::hidePopup();
}

void GenreComboBox::on_doubleClicked(const QModelIndex &)
{
    if (!closeOnDoubleClick)
        return;
    // Closes the list at once, past the delay of the override, before the editor itself is hidden.
    QComboBox::hidePopup();
    closeEditor();
}
