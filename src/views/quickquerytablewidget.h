#pragma once

#include "querytablewidget.h"

#include <QColor>

#include <array>

class MyHeader;
class QLineEdit;

// The table of the quick search. Its first row is the search row: line
// edits over the title, artist, comment, genre, album and composer columns,
// whose filled fields must all match, or in global mode one field over the
// title column whose terms may match in any of the six. Finishing an edit
// runs the search as this table's query and reports the count in the window
// title of the dock that holds the table.
class QuickQueryTableWidget : public QueryTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor labelTextColor READ labelTextColor WRITE setLabelTextColor)

public:
    explicit QuickQueryTableWidget(QWidget *parent = nullptr);

    void init(QSqlDatabase *db, const QString &group, const QString &sql, QScrollBar *pagingBar) override;
    void fillVisibleRows(int showId) override;
    void setColors(QColor *bk1, QColor *bk2, QColor *textColour, bool showGrid, const QString &group) override;
    void renumberRows() override;
    // Back to the default control pictures before a style sheet is applied;
    // the sheet may set the label colour again.
    virtual void reloadControlImages();
    // The dock's lock: unlocking runs the search again, counted anew.
    virtual void setQuickUpdateEnabled(bool on);

    void layoutSearchRow();
    void rebuildSearchEdits();
    void setGlobalSearch(bool on);
    bool isGlobalSearch() const { return globalSearch; }
    void clearSearchEdits();
    void setSearchFont(const QFont &font);
    // Runs the stored search again with a new count, so the list, the paging
    // and the window title follow a changed library.
    void refreshSearch();

    // The search field over a column, null where none is.
    QLineEdit *searchEdit(int column) const;
    // The statement of the fields as they are filled; empty when no field
    // gives a term.
    QString searchStatement() const;

    QColor labelTextColor() const { return labelColour; }
    void setLabelTextColor(const QColor &colour) { labelColour = colour; }
    // The style sheet's default text and decoration colours, which draw the
    // header pictures.
    void setStyleColors(const QColor &defaultText, const QColor &decoration);

public slots:
    void setHeaderLayout(const QByteArray &state, QObject *sender) override;
    void styleSheetLoaded();
    void on_vSectionHeaderClicked(int section) override;
    void on_editFinished();
    void vheaderClicked(int section);
    void onTabHeaderResized(int section, int oldSize, int newSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The fields in the order the statement joins them; the first, the title
    // field, is the only one in global mode.
    static constexpr int FieldCount = 6;
    std::array<QLineEdit *, FieldCount> edits{};

    QLineEdit *createEdit(int column);
    void removeEdit(int field);
    void removeAllEdits();
    void applyHeaderStyle();
    void showResultCount();
    void repaintSearchRow();
    static void releasePreListenKeyboard();

    QColor labelColour;
    QColor defaultTextColour;
    QColor decorationColour;
    bool globalSearch = false;
    MyHeader *searchHeader = nullptr;
};
