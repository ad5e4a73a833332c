#pragma once

#include <QString>

#include <functional>

// A connection of the test's own that watches the library while a child
// process writes it (in WAL mode a reader sees each commit, never half of
// one).
class LibraryWatcher
{
public:
    explicit LibraryWatcher(const QString &file);
    ~LibraryWatcher();
    LibraryWatcher(const LibraryWatcher &) = delete;
    LibraryWatcher &operator=(const LibraryWatcher &) = delete;

    // The first value of the statement's first row; -1 when it failed or
    // gave no row.
    int scalar(const QString &statement) const;
    bool run(const QString &statement) const;
    void close();

    // Looks every millisecond, for a minute at the most: the child must not
    // run far past the moment. False when the moment never came.
    static bool waitFor(const std::function<bool()> &moment);

private:
    const QString name = QStringLiteral("watcher");
};
