/*
 * Builds a style sheet whose rule names the frame by its object name, so that name must be set
 * before the call; child widgets stay unaffected.
 */
#include "colorpreview.h"

#include <QFrame>

void showColourIn(QFrame *frame, const QColor &colour)
{
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: rgba(%2, %3, %4, %5); "
                                        "border: 1px inset palette(mid); }")
                             .arg(frame->objectName())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alpha()));
}
