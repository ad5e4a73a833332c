#pragma once

#include <QString>

// The names by which the navigator's entries find the library's tables and
// genres. The branches as they load, the presses that open them, the menus
// that rename them and the collections that fill them must agree on each.
namespace NavigatorNames {

inline const QString collectionPrefix = QStringLiteral("coll_");
inline const QString quickCollectionTable = QStringLiteral("coll_Quick Collection");
inline const QString defectMp3Table = QStringLiteral("coll_Defect MP3");

// The tracks without a genre, as the library's genre list names them.
QString notSetGenre();
// The older libraries' names for it count too.
bool isNotSetGenre(const QString &genre);

} // namespace NavigatorNames
