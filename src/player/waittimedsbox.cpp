/*
 * Replaces the spin box's own focus-out handling with one signal.
 */
#include "waittimedsbox.h"

void WaitTimeDsBox::focusOutEvent(QFocusEvent *)
{
    emit signal_focusOut();
}
