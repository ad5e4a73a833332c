#include "optiondialog.h"
#include "ui_optiondialog.h"

#include "aboutdlg.h"
#include "audioopttab.h"
#include "compressordlg.h"
#include "fadeon.h"
#include "generaloptdlg.h"
#include "miscdlg.h"
#include "playercoloropttab.h"
#include "styleselectordlg.h"
#include "tongeneratordlg.h"
#include "videocfgdlg.h"
#include "viewcoloroptions.h"
#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/keycontrol.h"
#include "frame/optionsopener.h"
#include "frame/qnsettings.h"
#include "library/tagupdatedlg.h"
#include "player/microplayer.h"

#include <QEvent>
#include <QStyle>
#include <QTabBar>

#include <array>

namespace {

const QString pageKey = QStringLiteral("main/optiontab");

// The free space right of and below the widgets of a page.
constexpr int pageMargin = 10;

// The tab captions, by page index.
constexpr std::array<const char *, OptionDialog::PageCount> captions{
    QT_TRANSLATE_NOOP("OptionDialog", "About"),
    QT_TRANSLATE_NOOP("OptionDialog", "Audio"),
    QT_TRANSLATE_NOOP("OptionDialog", "Compressor"),
    QT_TRANSLATE_NOOP("OptionDialog", "Tone Generator"),
    QT_TRANSLATE_NOOP("OptionDialog", "List Colors"),
    QT_TRANSLATE_NOOP("OptionDialog", "Style && Lang"),
    QT_TRANSLATE_NOOP("OptionDialog", "Database"),
    QT_TRANSLATE_NOOP("OptionDialog", "Misc"),
    QT_TRANSLATE_NOOP("OptionDialog", "Tags"),
    QT_TRANSLATE_NOOP("OptionDialog", "Video"),
    QT_TRANSLATE_NOOP("OptionDialog", "Fadeon"),
    QT_TRANSLATE_NOOP("OptionDialog", "Player Colors"),
};

// The object names of the pages, by page index.
constexpr std::array<const char *, OptionDialog::PageCount> pageNames{
    "tab6", "tab0", "tab1", "tab7", "tab8", "tab3", "tab4", "tab5", "tab9", "tab10", "tab11", "tab2"};

} // namespace

OptionDialog::OptionDialog(QWidget *parent, int page)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OptionDialog>())
    , opener(parent)
{
    ui->setupUi(this);
    addPages();
    setStyleSheet(QStringLiteral("QPushButton{padding: 5px; padding-left:10px; padding-right:10px;}"));
    listColors->setView(opener);
    playerColors->load(opener);
    style->load();
    misc->load();
    misc->setOptionDialog(this);
    tags->setOptionDialog(this);
    database->setOptionDialog(this);
    if (mainWindow)
        connect(tags, &tagupdatedlg::signal_dataInDBchanged, mainWindow, &Corvessa::updatAllViews);
    toneGenerator->setEnabled(editEnabled);
    showPage(page);

    // The dialog takes typing: neither the player's keys nor the pre-listen
    // window may catch it meanwhile.
    KeyControl::suspend();
    if (mainWindow && mainWindow->preListenPlayer)
        mainWindow->preListenPlayer->releaseKeyboardFocus();
}

OptionDialog::~OptionDialog()
{
    KeyControl::restore();
}

void OptionDialog::installAsOpener()
{
    OptionsOpener::set([](QWidget *opener, int page, bool withPlayerColors) {
        OptionDialog dialog(opener, page);
        if (!withPlayerColors)
            dialog.removePlayerColorsPage();
        dialog.exec();
    });
}

// Built without a parent and handed to the tab widget, which then owns them.
void OptionDialog::addPages()
{
    about = new AboutDlg;
    audio = new AudioOptTab;
    compressor = new Compressordlg;
    toneGenerator = new TonGeneratorDlg;
    listColors = new ViewColorOptions;
    style = new StyleSelectorDlg;
    database = new GeneralOptDlg;
    misc = new MiscDlg;
    tags = new tagupdatedlg;
    video = new VideoCfgDlg;
    blend = new Fadeon;
    playerColors = new PlayerColorOptTab;
    const std::array<QWidget *, PageCount> pages = pagesInTabOrder();
    for (int index = 0; index < PageCount; ++index) {
        pages.at(index)->setObjectName(QLatin1String(pageNames.at(index)));
        ui->optionTab->addTab(pages.at(index), tr(captions.at(index)));
    }
}

// An index the tab widget does not have leaves the page the form opens with.
void OptionDialog::showPage(int page)
{
    ui->optionTab->setCurrentIndex(BlendPage);
    const int wanted = page == OptionsOpener::lastPage ? appSettings->value(pageKey, 0).toInt() : page;
    if (wanted >= 0 && wanted < ui->optionTab->count())
        ui->optionTab->setCurrentIndex(wanted);
}

// The tab goes; the page stays the dialog's (the tab widget keeps it), and
// OK still applies it.
void OptionDialog::removePlayerColorsPage()
{
    const int index = ui->optionTab->indexOf(playerColors);
    if (index < 0)
        return;
    ui->optionTab->removeTab(index);
}

void OptionDialog::setButtonsEnabled(bool on)
{
    setButtonsEnabledMask(on ? 7 : 0);
}

void OptionDialog::setButtonsEnabledMask(int mask)
{
    ui->pbCancel->setEnabled(mask & 1);
    ui->pbApply->setEnabled(mask & 2);
    ui->pbOk->setEnabled(mask & 4);
}

void OptionDialog::setPageBusy(QWidget *page, bool busy, int mask)
{
    setButtonsEnabledMask(busy ? mask : 7);
    // The tab bar only: the pages keep their own enabled state (the tone
    // generator's follows the lock).
    QTabBar *tabs = ui->optionTab->tabBar();
    for (int index = 0; index < ui->optionTab->count(); ++index) {
        if (ui->optionTab->widget(index) != page)
            tabs->setTabEnabled(index, !busy);
    }
}

void OptionDialog::applyPage(QWidget *page)
{
    if (page == audio)
        audio->apply();
    else if (page == compressor)
        compressor->apply();
    else if (page == blend)
        blend->apply();
    else if (page == style)
        style->apply();
    else if (page == misc)
        misc->apply();
    else if (page == video)
        video->apply();
    else if (page == playerColors)
        playerColors->apply(opener);
    else if (page == listColors)
        listColors->apply(opener);
}

void OptionDialog::on_pbOk_clicked()
{
    for (QWidget *page : std::initializer_list<QWidget *>{audio, compressor, playerColors, style, database, misc,
                                                          listColors, video, blend})
        applyPage(page);
    appSettings->setValue(pageKey, ui->optionTab->currentIndex());
    done(1);
}

void OptionDialog::on_pbApply_clicked()
{
    applyPage(ui->optionTab->currentWidget());
}

// On the Misc page the first Cancel stops (or arms the stop of) its search
// and keeps the dialog open; on the Database page a running search for
// missing files is stopped.
void OptionDialog::on_pbCancel_clicked()
{
    if (ui->optionTab->currentWidget() == misc && misc->stopCounter == 0) {
        misc->stopCounter = 1;
        misc->cancelRunningSearch();
        return;
    }
    if (ui->optionTab->currentWidget() == database && database->cancelRunningSearch())
        return;
    done(1);
}

void OptionDialog::reject()
{
    if (ui->pbCancel->isEnabled())
        on_pbCancel_clicked();
}

void OptionDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::StyleChange && isVisible())
        fitTabsAndPages();
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    retranslateCaptions();
    if (isVisible())
        fitTabsAndPages();
}

void OptionDialog::showEvent(QShowEvent *event)
{
    fitTabsAndPages();
    QDialog::showEvent(event);
}

// The captions of every tab side by side, without scroll arrows, and every
// page whole: the widths of the texts differ with the language and the style.
void OptionDialog::fitTabsAndPages()
{
    ensurePolished();
    QTabBar *tabs = ui->optionTab->tabBar();
    tabs->ensurePolished();
    QSize pages;
    for (int index = 0; index < ui->optionTab->count(); ++index) {
        const QRect children = ui->optionTab->widget(index)->childrenRect();
        pages = pages.expandedTo(QSize(children.right() + pageMargin, children.bottom() + pageMargin));
    }
    const int frame = 2 * QWidget::style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    const int buttons = ui->pbOk->sizeHint().height() + 8;
    const QSize needed(std::max(tabs->sizeHint().width() + frame, pages.width() + frame),
                       tabs->sizeHint().height() + pages.height() + frame + buttons);
    setMinimumSize(minimumSize().expandedTo(needed));
    resize(size().expandedTo(minimumSize()));
}

std::array<QWidget *, OptionDialog::PageCount> OptionDialog::pagesInTabOrder() const
{
    return {about, audio, compressor, toneGenerator, listColors, style, database, misc, tags, video, blend, playerColors};
}

void OptionDialog::retranslateCaptions()
{
    const std::array<QWidget *, PageCount> pages = pagesInTabOrder();
    for (int index = 0; index < PageCount; ++index) {
        const int tab = ui->optionTab->indexOf(pages.at(index));
        if (tab >= 0)
            ui->optionTab->setTabText(tab, tr(captions.at(index)));
    }
}
