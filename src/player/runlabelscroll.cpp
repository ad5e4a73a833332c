/*
 * Moves the strip's offset in label widths, so pixel steps are divided by the label's width.
 */
#include "runlabelscroll.h"

#include <algorithm>

void RunLabelScroll::restart(int strip, int label)
{
    labelWidth = std::max(label, 1);
    stripWidth = std::max(strip, 1);
    stripShare = float(stripWidth) / labelWidth;
    firstCopyAt = 0;
    stepSpeed = 3;
    firstPass = true;
}

void RunLabelScroll::start(int textWidth, int label)
{
    const int width = std::max(label, 1);
    restart(textWidth <= width ? width : textWidth + 10, width);
}

void RunLabelScroll::startBlank(int label)
{
    restart(label, label);
}

bool RunLabelScroll::step()
{
    firstCopyAt -= stepSpeed * 0.5f / labelWidth;
    const float end = firstCopyAt + stripShare;
    if (firstPass && end < 0.2f)
        stepSpeed = end * 2 / 0.2f + 1;
    // The second copy has now reached the left edge, so jumping back to 0 hardly shows; from here
    // a step is half a pixel.
    if (firstCopyAt < -stripShare) {
        firstCopyAt = 0;
        stepSpeed = 1;
        firstPass = false;
        return !fits();
    }
    return true;
}
