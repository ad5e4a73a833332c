/*
 * Sets up the whole-seconds editor and signals when focus leaves.
 */
#include "skipsbox.h"

SkipSBox::SkipSBox()
{
    setSuffix(QStringLiteral("s"));
    setSingleStep(1);
    setMinimum(0);
    setValue(0);
}

void SkipSBox::focusOutEvent(QFocusEvent *)
{
    emit signal_focusOutSb();
}
