#pragma once

#include <QComboBox>
#include <QSortFilterProxyModel>
#include <QStringList>

class QStandardItemModel;

// The 148 names of the ID3v1 genre list with the Winamp extensions, in their
// numbering, then "Cortina".
extern const QStringList builtInGenreNames;

// Orders the genre box: " NOT SET" ahead of every name, the rest by their
// upper-case UTF-16 code units (no locale), so 'blues' and 'Blues' stand
// together and keep the order they were added in.
class mySortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// The editable genre list in which the DJ picks or types a genre: the
// library's genres and, unless own genres only are wanted, the built-in
// names. The track lists float one shared box over the genre cell being
// edited; the tag editor puts one in its form. GUI thread only.
class GenreComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit GenreComboBox(QWidget *parent);

    // Empties and refills the box from the library's genre counts.
    void fillGenres(bool ownGenresOnly);
    // Places the box at `rect`, at least as wide as its longest name.
    void setEditorGeometry(const QRect &rect);
    // Shows `text` and makes its entry current (added when missing); the
    // entry's index, or 0 for an empty text.
    int selectGenre(const QString &text);
    void openForRow(int row);
    void closeEditor();
    // Leaves the list open a moment after a choice, so a double click on the
    // entry can still reach it.
    void hidePopup() override;

    int editedRow = -1;
    bool closeOnDoubleClick = true;
    mySortProxy *sortProxy = nullptr;
    int minEditorWidth = 4;

protected:
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void on_doubleClicked(const QModelIndex &index);
    void hidePopupDelayed();

private:
    QStandardItemModel *entries() const;
    void addEntry(const QString &text, bool alignRight);
    int findEntry(const QString &text) const;
};
