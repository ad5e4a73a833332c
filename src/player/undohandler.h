#pragma once

#include "undoitem.h"

#include <QList>
#include <QObject>

// The undo stack of a queue table: at most 63 entries, a group counting as
// one. It records nothing until it is enabled (the queue enables it once the
// stored queue has loaded, and disables it while an undo is reversed).
//
// A group is gathered while it is open: every entry recorded between
// beginGroup and the group entry becomes one of its members. A group entry
// without an open group, or whose group recorded nothing, is not kept; a
// group of one member is kept as that member. GUI thread only.
class UndoHandler : public QObject
{
    Q_OBJECT

public:
    UndoHandler() = default;

    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }

    void addEntry(int type, int row, const TrackItem &track);
    void addEntry(int type, int row, int count);

    // Starts gathering the members of a group.
    void beginGroup();
    // Ends an open group without a group entry: what it gathered stays as
    // single entries.
    void endGroup();

    // Copies and removes the newest entry; false when there is none.
    bool takeLast(UndoItem &out);

    // A track came into `row` unrecorded (from the history or the play
    // line): every entry keeps naming its own tracks.
    void rowInserted(int row);
    // The track of `row` left the table unrecorded (for the play line): the
    // entries that brought it in go, the others follow the tracks they name;
    // a group loses such members and goes when it has none left.
    void rowTaken(int row);

    qsizetype size() const { return entries.size(); }
    const QList<UndoItem> &items() const { return entries; }

signals:
    void s_undoAvailable(bool available);

private:
    void push(const UndoItem &item);
    void closeGroup(int type, int row);
    void follow(int row, bool taken);

    static constexpr qsizetype capacity = 64;

    QList<UndoItem> entries;
    QList<UndoItem> openMembers;
    bool groupOpen = false;
    bool enabled = false;
};
