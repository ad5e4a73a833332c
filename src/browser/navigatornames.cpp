// The genre list is translated in the library's context, so the navigator
// asks that context for the name and not its own.

#include "navigatornames.h"

#include <QCoreApplication>

namespace NavigatorNames {

QString notSetGenre()
{
    return QCoreApplication::translate("DbAccess", " NOT SET");
}

bool isNotSetGenre(const QString &genre)
{
    return genre == notSetGenre() || genre == QLatin1String(" NOT SET") || genre == QLatin1String("LEER");
}

} // namespace NavigatorNames
