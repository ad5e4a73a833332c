/*
 * Edits a player's background, alternate background and text colours, and the colours of the
 * genres, with one shared colour triangle. The pressed button decides what the triangle changes;
 * with none pressed it is the picked genre entry. Moving the triangle only paints a preview, which
 * Set or Reset makes final. The three player colours wait in members and the genre colours in the
 * brushes of the list entries, until apply stores them and signals the player. apply acts only
 * after a genre click, Set or Reset has marked the page as changed.
 */
#include "playercoloropttab.h"
#include "ui_playercoloropttab.h"

#include "colorpreview.h"
#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/storedcolour.h"
#include "library/dbaccess.h"
#include "player/player.h"

#include <QEvent>

namespace {

const QString genreArray = QStringLiteral("genrecolor");
// The three suffixes follow the player's object name, so each player keeps its own colours: one
// named "a" stores its background under "a/bkcolor1".
const QString backgroundKey = QStringLiteral("/bkcolor1");
const QString alternateKey = QStringLiteral("/bkcolor2");
const QString textKey = QStringLiteral("/textcolor");

// An entry never painted reports the colour of an empty brush.
const QColor noGenreColour(Qt::black);

} // namespace

PlayerColorOptTab::PlayerColorOptTab(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PlayerColorOptTab>())
{
    ui->setupUi(this);
    if (dbAccess)
        ui->lbGenre->addItems(dbAccess->genres);
    connect(ui->colortriangle, &ColorTriangle::colorChanged, this, &PlayerColorOptTab::colorChanged);
    // Serves as the mark for "no colour": Reset paints an entry with it, and apply leaves out
    // entries that carry it.
    listBase = ui->lbGenre->palette().color(QPalette::Window);
    ui->lbTextColor->setTransparent(true);
}

PlayerColorOptTab::~PlayerColorOptTab() = default;

// Played from the main window (Play without a sound output) the colours
// are still the player's: the main window has none of its own.
Player *PlayerColorOptTab::playerOf(QWidget *opener)
{
    // The cast gives null for an opener of another type, which then gets a player only if it is
    // the main window.
    if (auto *player = qobject_cast<Player *>(opener))
        return player;
    return mainWindow && opener == mainWindow ? mainWindow->player : nullptr;
}

void PlayerColorOptTab::load(QWidget *opener)
{
    if (dbAccess) {
        dbAccess->loadGenreColors();
        // Entries are matched by genre name. One without a stored colour keeps its empty brush,
        // which apply later recognises as black.
        for (int row = 0; row < ui->lbGenre->count(); ++row) {
            QListWidgetItem *entry = ui->lbGenre->item(row);
            const auto found = dbAccess->genreColors.constFind(entry->text());
            if (found != dbAccess->genreColors.constEnd())
                entry->setBackground(QBrush(*found));
        }
    }
    // Without a player the three members keep the values they have, and the previews below show
    // those.
    if (const Player *player = playerOf(opener)) {
        const QString group = player->objectName();
        background = storedColour(group + backgroundKey);
        alternate = storedColour(group + alternateKey);
        text = storedColour(group + textKey);
    }
    showColourIn(ui->fmBkgnd, background);
    showColourIn(ui->fmBkgnd2, alternate);
    showText(text);
}

// An unset text colour is drawn black, as the lists draw it.
void PlayerColorOptTab::showText(const QColor &colour)
{
    // Only the drawing turns black; the member text stays transparent, so apply still stores it as
    // unset.
    ui->lbTextColor->setTextColor(isTransparent(colour) ? QColor(Qt::black) : colour);
}

void PlayerColorOptTab::apply(QWidget *opener)
{
    if (!changed)
        return;
    if (dbAccess) {
        // Rebuilt from the list rows, so a genre that was reset drops out. Exact black counts as
        // never painted and is left out like the list's base colour.
        dbAccess->genreColors.clear();
        for (int row = 0; row < ui->lbGenre->count(); ++row) {
            const QListWidgetItem *entry = ui->lbGenre->item(row);
            const QColor colour = entry->background().color();
            if (colour != listBase && colour != noGenreColour)
                dbAccess->genreColors.insert(entry->text(), colour);
        }
        storeGenreColours();
    }
    if (Player *player = playerOf(opener))
        handToPlayer(player);
    // Cleared last, so pressing OK right after Apply does not store and signal the same colours
    // again.
    changed = false;
}

// Rewritten whole, in the order of the names. Frozen settings take nothing:
// endArray would write the array's size past the frozen setValue.
void PlayerColorOptTab::storeGenreColours() const
{
    if (appSettings->frozen)
        return;
    // Removing the old array first keeps stale entries out: going from five coloured genres to
    // three would otherwise leave the last two in the settings.
    appSettings->remove(genreArray);
    appSettings->beginWriteArray(genreArray);
    int index = 0;
    for (auto genre = dbAccess->genreColors.cbegin(); genre != dbAccess->genreColors.cend(); ++genre) {
        appSettings->setArrayIndex(index++);
        appSettings->setValue(QStringLiteral("genre"), genre.key());
        // rgb() always reports full opacity, so only red, green and blue are really kept for a
        // genre.
        appSettings->setValue(QStringLiteral("color"), uint(genre.value().rgb()));
    }
    appSettings->endArray();
}

void PlayerColorOptTab::handToPlayer(Player *player)
{
    // UniqueConnection keeps repeated calls from adding further connections; without it the third
    // Apply would call the player's slot three times.
    connect(this, &PlayerColorOptTab::colorTabChanged, player, &Player::updateColorSettings, Qt::UniqueConnection);
    const QString group = player->objectName();
    storeColour(group + backgroundKey, background);
    storeColour(group + alternateKey, alternate);
    storeColour(group + textKey, text);
    // Passes the addresses of this page's members; they are valid only as long as the page exists.
    emit colorTabChanged(&background, &alternate, &text);
}

void PlayerColorOptTab::colorChanged(const QColor &color)
{
    if (!color.isValid())
        return;
    // Tested in the same order as in Set and Reset, so the preview appears on the item those
    // buttons will act on. The members are left alone here.
    if (ui->pBbkgnd->isChecked()) {
        showColourIn(ui->fmBkgnd, color);
    } else if (ui->pBbkgnd2->isChecked()) {
        showColourIn(ui->fmBkgnd2, color);
    } else if (ui->pbTxtColor->isChecked()) {
        ui->lbTextColor->setTextColor(color);
    } else if (currentGenre) {
        currentGenre->setBackground(QBrush(color));
        ui->lbGenre->viewport()->update();
    }
}

void PlayerColorOptTab::on_lbGenre_itemClicked(QListWidgetItem *item)
{
    // Undoes an unconfirmed preview on the entry picked before. This comes before the brush is
    // saved below, so clicking the same entry twice saves its real colour and not the preview.
    if (currentGenre && !setPressed)
        currentGenre->setBackground(pickedGenreBrush);
    ui->pBbkgnd->setChecked(false);
    ui->pBbkgnd2->setChecked(false);
    ui->pbTxtColor->setChecked(false);
    ui->colortriangle->setEnabled(true);
    pickedGenreBrush = item->background();
    // Null while the triangle takes its new colour: with the three buttons released too, a
    // colorChanged sent by setColor finds nothing to paint. The clicked entry becomes current only
    // at the end.
    currentGenre = nullptr;
    if (pickedGenreBrush.color() != noGenreColour)
        ui->colortriangle->setColor(pickedGenreBrush.color());
    // Picking an entry is already enough for the next apply to run, even if Set is never pressed.
    changed = true;
    setPressed = false;
    ui->lbGenre->setCurrentRow(-1);
    currentGenre = item;
}

void PlayerColorOptTab::on_pBbkgnd_clicked()
{
    editColour(ui->pBbkgnd, background);
}

void PlayerColorOptTab::on_pBbkgnd2_clicked()
{
    editColour(ui->pBbkgnd2, alternate);
}

void PlayerColorOptTab::on_pbTxtColor_clicked()
{
    editColour(ui->pbTxtColor, text);
}

void PlayerColorOptTab::editColour(QPushButton *button, const QColor &colour)
{
    // The other buttons first: the triangle's signal goes to the preview of
    // the first pressed button it finds.
    for (QPushButton *other : {ui->pBbkgnd, ui->pBbkgnd2, ui->pbTxtColor}) {
        if (other != button)
            other->setChecked(false);
    }
    ui->colortriangle->setEnabled(true);
    // The colour is a reference to one of the members. A colorChanged caused by this call only
    // repaints previews, so the member keeps its value until Set.
    ui->colortriangle->setColor(colour);
    // Comes after setColor, so that a preview which reached the genre entry through that call is
    // undone as well.
    abandonGenrePreview();
}

void PlayerColorOptTab::abandonGenrePreview()
{
    // Once Set has been pressed the entry's colour is final, and the saved brush must not be put
    // back.
    if (!currentGenre || setPressed)
        return;
    currentGenre->setBackground(pickedGenreBrush);
    forgetCurrentGenre();
}

void PlayerColorOptTab::forgetCurrentGenre()
{
    ui->lbGenre->setCurrentRow(-1);
    ui->lbGenre->viewport()->update();
    currentGenre = nullptr;
}

void PlayerColorOptTab::on_pbSet_clicked()
{
    ui->colortriangle->setEnabled(false);
    // Read once for all branches; the triangle stays disabled until a button or a genre is clicked
    // again.
    const QColor picked = ui->colortriangle->color();
    if (ui->pBbkgnd->isChecked()) {
        ui->pBbkgnd->setChecked(false);
        background = picked;
        showColourIn(ui->fmBkgnd, picked);
        showColourIn(ui->fmBkgnd2, picked);
    } else if (ui->pBbkgnd2->isChecked()) {
        ui->pBbkgnd2->setChecked(false);
        alternate = picked;
        showColourIn(ui->fmBkgnd2, picked);
    } else if (ui->pbTxtColor->isChecked()) {
        ui->pbTxtColor->setChecked(false);
        text = picked;
        ui->lbTextColor->setTextColor(picked);
    } else {
        // Tells the next genre click and abandonGenrePreview that there is no preview to undo.
        setPressed = true;
        if (currentGenre) {
            currentGenre->setBackground(QBrush(picked));
            forgetCurrentGenre();
        }
    }
    changed = true;
}

void PlayerColorOptTab::on_pbReset_clicked()
{
    if (ui->pBbkgnd->isChecked()) {
        ui->pBbkgnd->setChecked(false);
        // Transparent is the value for "unset" that apply stores; the light gray frame is only how
        // the page shows it.
        background = Qt::transparent;
        showColourIn(ui->fmBkgnd, Qt::lightGray);
    } else if (ui->pBbkgnd2->isChecked()) {
        ui->pBbkgnd2->setChecked(false);
        alternate = Qt::transparent;
        showColourIn(ui->fmBkgnd2, Qt::lightGray);
    } else if (ui->pbTxtColor->isChecked()) {
        ui->pbTxtColor->setChecked(false);
        text = Qt::transparent;
        ui->lbTextColor->setTextColor(Qt::black);
    } else {
        ui->colortriangle->setEnabled(false);
        if (currentGenre) {
            // The base colour makes apply skip the entry, so the genre loses its stored colour.
            // Forgetting the entry afterwards keeps the saved brush from coming back.
            currentGenre->setBackground(QBrush(listBase));
            forgetCurrentGenre();
        }
    }
    changed = true;
}

// Qt sends LanguageChange when the translator changes; the form's texts are set once in setupUi
// and would otherwise stay in the old language.
void PlayerColorOptTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
