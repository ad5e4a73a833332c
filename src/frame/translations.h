#pragma once

#include <QString>

// The program's languages: the translators `appTranslator` (the program's
// own texts) and `qtTranslator` (Qt's standard texts), both loaded from the
// built-in ":/translations". Start-up installs both for "main/locale"; the
// style page switches the program's own texts while the program runs.
// Installing or removing a translator sends every widget a LanguageChange
// event. GUI thread only.
class Translations
{
public:
    static inline const QString folder = QStringLiteral(":/translations");
    static inline const QString english = QStringLiteral("en");

    // Makes both translators and installs those whose file exists; the
    // default locale (dates, numbers, Qt's file dialogs) follows `locale`.
    static void installAtStart(const QString &locale);

    // Takes the program's translator out and, unless `locale` is English
    // (the source texts), loads it for `locale` and installs it again.
    // False when that file could not be loaded: English stays.
    static bool switchProgramLanguage(const QString &locale);
};
