#pragma once

// The kind of a list or query handed to a view. The numbers are stored in the
// settings (each view's "lastQueryType", the navigator's "lastQueryType") and
// four of them are also the item types of the navigator's own entries.
namespace QueryType {
inline constexpr int None = 1000;           // nothing opened yet
inline constexpr int Playlist = 1001;       // list id: the playlist's row
inline constexpr int Collection = 1002;     // a "coll_" table
inline constexpr int History = 1003;        // a "history_" table
inline constexpr int Genre = 1004;
inline constexpr int UserQuery = 1005;      // a saved or new search, "Search Similar"
inline constexpr int Archive = 1006;        // the whole library
inline constexpr int ImportFolder = 1007;
inline constexpr int Folder = 1008;         // a file-system folder
inline constexpr int QuickSearch = 1009;
inline constexpr int PlaylistFolder = 1010; // never handed to a view
}
