#pragma once

// How the scrolling title label moves its text, without drawing: the strip
// of rendered text is drawn twice side by side, offset to the left step by
// step (one step every 10 ms). A new text starts fast and eases as its end
// reaches the left edge; a text that fits then rests, centred, a longer one
// goes on scrolling at half a pixel a step with a 10-pixel gap between the
// copies.
class RunLabelScroll
{
public:
    // A new text textWidth pixels wide in a label labelWidth wide; a label
    // narrower than a pixel counts as one pixel.
    void start(int textWidth, int labelWidth);

    // The label's own rectangle as the strip (an empty text): no scrolling.
    void startBlank(int labelWidth);

    // One step; false once a fitting text has come to rest.
    bool step();

    bool fits() const { return stripWidth == labelWidth; }
    int strip() const { return stripWidth; }
    float share() const { return stripShare; }   // strip width in label widths
    float offset() const { return firstCopyAt; } // in label widths, 0 = at rest
    float speed() const { return stepSpeed; }    // one step moves speed × 0.5 pixels
    bool isFirstPass() const { return firstPass; }

private:
    void restart(int strip, int label);

    int labelWidth = 1;
    int stripWidth = 1;
    float stripShare = 1;
    float firstCopyAt = 0;
    float stepSpeed = 1;
    bool firstPass = false;
};
