/*
 * Puts the text on the global splash screen, then handles pending events so that it appears at
 * once; other queued events run here too.
 */
#include "splashmessage.h"

#include "globals.h"

#include <QCoreApplication>
#include <QSplashScreen>

void showSplashMessage(const QString &text)
{
    if (!splashScreen)
        return;
    splashScreen->showMessage(text, Qt::AlignRight, Qt::white);
    QCoreApplication::processEvents();
}
