/*
 * Edits three list colours and the grid choice and passes them on by signal. setView loads the
 * colours and connects the opener, so it has to run before apply can reach a single list. The
 * pressed colour button decides where a triangle colour goes: colorChanged only paints the
 * preview, while "Set" and "Reset" change the members. apply then emits pointers to those members,
 * to the main window for all lists or else to the connected opener.
 */
#include "viewcoloroptions.h"
#include "ui_viewcoloroptions.h"

#include "colorpreview.h"
#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/storedcolour.h"
#include "views/querytablewidget.h"

#include <QEvent>

namespace {

// indexOfSlot compares text, so this has to stay in Qt's normalised form, without spaces, and
// match the SLOT() signature in setView.
const char *const viewSlot = "updateColorSettings(QColor*,QColor*,QColor*,bool)";

} // namespace

ViewColorOptions::ViewColorOptions(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ViewColorOptions>())
{
    ui->setupUi(this);
    connect(ui->colortriangle, &ColorTriangle::colorChanged, this, &ViewColorOptions::colorChanged);
    ui->label->setTransparent(true);
    ui->label->setTextColor(text);
    showGridLines = appSettings->value(SettingsKeys::showGrid, true).toBool();
    ui->ckGrid->setChecked(showGridLines);
    if (mainWindow)
        connect(this, &ViewColorOptions::s_setTabColorsForAll, mainWindow, &Corvessa::setTabColorsForAll);
}

// The connections go with the page.
ViewColorOptions::~ViewColorOptions() = default;

void ViewColorOptions::setView(QWidget *opener)
{
    if (!opener)
        return;
    // A track list names its own settings group; for another widget the object name is the group,
    // so one named "x" reads "x/bkcolor1".
    const auto *table = qobject_cast<const QueryTableWidget *>(opener);
    const QString group = table ? table->settingsGroupName() : opener->objectName();
    background = storedColour(group + QStringLiteral("/bkcolor1"));
    alternate = storedColour(group + QStringLiteral("/bkcolor2"));
    text = storedColour(group + QStringLiteral("/textcolor"));
    // For other openers the box keeps the stored general choice set in the constructor.
    if (table)
        ui->ckGrid->setChecked(table->isGridShown());
    showColourIn(ui->fmBkgnd, background);
    showAlternate(alternate);
    ui->label->setTextColor(text);
    view = opener;
    // Only the track lists take colours of their own; from the player or the
    // main window only "Set for all Lists" reaches anyone.
    if (opener->metaObject()->indexOfSlot(viewSlot) >= 0)
        connect(this, SIGNAL(s_colorTabChanged(QColor*,QColor*,QColor*,bool)), opener,
                SLOT(updateColorSettings(QColor*,QColor*,QColor*,bool)), Qt::UniqueConnection);
}

void ViewColorOptions::apply(QWidget *opener)
{
    if (!changed)
        return;
    // The general grid setting changes only on this branch; a single list gets the box's state
    // through the signal alone.
    if (ui->ckForAll->isChecked()) {
        showGridLines = ui->ckGrid->isChecked();
        appSettings->setValue(SettingsKeys::showGrid, showGridLines);
        // The pointers lead to members of this page, so a receiver that keeps a colour has to copy
        // it.
        emit s_setTabColorsForAll(&background, &alternate, &text, showGridLines);
    } else if (opener) {
        emit s_colorTabChanged(&background, &alternate, &text, ui->ckGrid->isChecked());
    }
    // A second apply without another click emits nothing.
    changed = false;
}

void ViewColorOptions::showAlternate(const QColor &colour)
{
    showColourIn(ui->fmBkgnd2, colour);
    showColourIn(ui->fmBkgnd3, colour);
}

void ViewColorOptions::colorChanged(const QColor &color)
{
    if (!color.isValid())
        return;
    if (ui->pBbkgnd->isChecked())
        showColourIn(ui->fmBkgnd, color);
    else if (ui->pBbkgnd2->isChecked())
        showColourIn(ui->fmBkgnd2, color);
    else if (ui->pBText->isChecked())
        ui->label->setTextColor(color);
}

void ViewColorOptions::on_pBbkgnd_clicked()
{
    editColour(ui->pBbkgnd, background);
}

void ViewColorOptions::on_pBbkgnd2_clicked()
{
    editColour(ui->pBbkgnd2, alternate);
}

void ViewColorOptions::on_pBText_clicked()
{
    editColour(ui->pBText, text);
}

// The other buttons first: the triangle's signal goes to the preview of the
// first pressed button it finds.
void ViewColorOptions::editColour(QPushButton *button, const QColor &colour)
{
    // setChecked does not emit clicked, so releasing the others does not run their slots.
    for (QPushButton *other : {ui->pBbkgnd, ui->pBbkgnd2, ui->pBText}) {
        if (other != button)
            other->setChecked(false);
    }
    ui->colortriangle->setEnabled(true);
    ui->colortriangle->setColor(colour);
}

void ViewColorOptions::on_pbSet_clicked()
{
    ui->colortriangle->setEnabled(false);
    const QColor picked = ui->colortriangle->color();
    // A new background also replaces the alternate colour: with red and blue rows, setting green
    // makes both green. A differing alternate has to be set after the background.
    if (ui->pBbkgnd->isChecked()) {
        ui->pBbkgnd->setChecked(false);
        background = picked;
        alternate = picked;
        showColourIn(ui->fmBkgnd, picked);
        showAlternate(picked);
    } else if (ui->pBbkgnd2->isChecked()) {
        ui->pBbkgnd2->setChecked(false);
        alternate = picked;
        showAlternate(picked);
    } else if (ui->pBText->isChecked()) {
        ui->pBText->setChecked(false);
        text = picked;
        ui->label->setTextColor(picked);
    }
    changed = true;
}

void ViewColorOptions::on_pbReset_clicked()
{
    // Transparent is what gets handed on for a colour taken away; the grey or black is only for
    // the preview.
    if (ui->pBbkgnd->isChecked()) {
        ui->pBbkgnd->setChecked(false);
        background = Qt::transparent;
        showColourIn(ui->fmBkgnd, Qt::lightGray);
        showColourIn(ui->fmBkgnd3, Qt::lightGray);
    } else if (ui->pBbkgnd2->isChecked()) {
        ui->pBbkgnd2->setChecked(false);
        alternate = Qt::transparent;
        showColourIn(ui->fmBkgnd2, Qt::lightGray);
    } else if (ui->pBText->isChecked()) {
        ui->pBText->setChecked(false);
        text = Qt::transparent;
        ui->label->setTextColor(Qt::black);
    }
    changed = true;
}

void ViewColorOptions::on_ckGrid_clicked(bool)
{
    changed = true;
}

void ViewColorOptions::on_ckForAll_clicked(bool)
{
    changed = true;
}

void ViewColorOptions::changeEvent(QEvent *event)
{
    // Texts set up from the form do not follow a new translator by themselves, so they are set
    // again here.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
