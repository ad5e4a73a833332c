#pragma once

#include <functional>

class QWidget;

// The options dialog as the panels below it open it (the player's settings
// button, a play request while no sound output is set up). The dialog knows
// every panel, so no panel can know the dialog: the program hands it in at
// start, and without it (a panel tested alone) nothing opens. GUI thread only.
class OptionsOpener
{
public:
    static constexpr int lastPage = -1;     // the page shown when the dialog last closed with OK
    static constexpr int audioPage = 1;

    // `opener` becomes the dialog's parent and the panel its pages apply to;
    // the player colours page is shown only when `withPlayerColors`.
    using Open = std::function<void(QWidget *opener, int page, bool withPlayerColors)>;
    static void set(Open open);

    // Runs the dialog to its end.
    static void open(QWidget *opener, int page, bool withPlayerColors);
};
