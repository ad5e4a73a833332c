#pragma once

#include <QColor>

class QFrame;

// Shows a colour as the ground of a preview frame of the colour pages,
// through the frame's own style sheet: the program's style sheet would paint
// over a palette colour, and its frame with it. A transparent colour lets
// the surroundings show.
void showColourIn(QFrame *frame, const QColor &colour);
