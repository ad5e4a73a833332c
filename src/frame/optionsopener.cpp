/*
 * Forwards each request to one stored callable; a later set replaces the earlier one.
 */
#include "optionsopener.h"

namespace {

OptionsOpener::Open openDialog;

} // namespace

void OptionsOpener::set(Open open)
{
    openDialog = std::move(open);
}

void OptionsOpener::open(QWidget *opener, int page, bool withPlayerColors)
{
    if (openDialog)
        openDialog(opener, page, withPlayerColors);
}
