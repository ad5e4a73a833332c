#include "styleselectordlg.h"
#include "ui_styleselectordlg.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/stylesheet.h"
#include "frame/translations.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QListWidgetItem>

namespace {

const QString builtInFolder = QStringLiteral(":/images");
const QString german = QStringLiteral("de");

// The locale of each row of the language list.
QString localeOfRow(int row)
{
    if (row == 0)
        return german;
    if (row == 1)
        return Translations::english;
    return QString();
}

QString languageName(const QString &locale)
{
    if (locale == Translations::english)
        return StyleSelectorDlg::tr("English");
    if (locale == german)
        return StyleSelectorDlg::tr("German");
    if (locale == QLatin1String("ru"))
        return StyleSelectorDlg::tr("Russian");
    if (locale == QLatin1String("es"))
        return StyleSelectorDlg::tr("Spanish");
    return QString();
}

bool sameFolder(const QString &one, const QString &other)
{
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

} // namespace

StyleSelectorDlg::FontChooser StyleSelectorDlg::fontChooser = [](bool *accepted, const QFont &initial,
                                                                 QWidget *parent) {
    return QFontDialog::getFont(accepted, initial, parent, QString(), QFontDialog::DontUseNativeDialog);
};

StyleSelectorDlg::StyleSelectorDlg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StyleSelectorDlg>())
{
    ui->setupUi(this);
    listStyles();
}

StyleSelectorDlg::~StyleSelectorDlg() = default;

void StyleSelectorDlg::listStyles()
{
    const QString program = programDirectory();
    listStylesIn(builtInFolder);
    listStylesIn(program);
    if (!dataDirectory.isEmpty() && !sameFolder(dataDirectory, program))
        listStylesIn(dataDirectory);
}

// Files only, so a folder named like a style is not offered; by name, so the
// list reads the same on every file system.
void StyleSelectorDlg::listStylesIn(const QString &folder)
{
    const QDir dir(folder, QStringLiteral("*.qss"), QDir::Name | QDir::IgnoreCase, QDir::Files);
    for (const QString &fileName : dir.entryList()) {
        auto *entry = new QListWidgetItem(QFileInfo(fileName).baseName(), ui->listWidget);
        entry->setData(Qt::UserRole, QString(folder + QLatin1Char('/') + fileName));
    }
}

void StyleSelectorDlg::load()
{
    loadStyle();
    loadFont();
    loadLanguage();
}

// The entry stored, or else the first one of its name: the setting may hold
// a bare file name, or a path that has moved since.
QListWidgetItem *StyleSelectorDlg::storedStyleEntry(const QString &stored) const
{
    QListWidgetItem *sameName = nullptr;
    const QString name = QFileInfo(stored).baseName();
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        QListWidgetItem *entry = ui->listWidget->item(row);
        if (entry->data(Qt::UserRole).toString() == stored)
            return entry;
        if (!sameName && entry->text().compare(name, Qt::CaseInsensitive) == 0)
            sameName = entry;
    }
    return sameName;
}

void StyleSelectorDlg::loadStyle()
{
    const QString stored = appSettings->value(SettingsKeys::style, QStringLiteral("OceanNight.qss")).toString();
    QListWidgetItem *entry = stored == StyleSheet::noStyle ? nullptr : storedStyleEntry(stored);
    ui->listWidget->setCurrentItem(entry);
    appliedStylePath = entry ? entry->data(Qt::UserRole).toString() : QString();
    chosenStylePath = appliedStylePath;
}

void StyleSelectorDlg::loadFont()
{
    const QString stored = appSettings->value(SettingsKeys::font, QString()).toString();
    QFont font;
    if (stored.isEmpty() || !font.fromString(stored))
        font = mainWindow->font();
    ui->pbFont->setFont(font);
    loadedFont = font;
    chosenFont = font;
}

// Selecting the stored language chooses it again, which changes nothing; a
// locale the list does not offer selects nothing.
void StyleSelectorDlg::loadLanguage()
{
    appliedLocale = appSettings->value(SettingsKeys::locale, Translations::english).toString();
    const QString name = languageName(appliedLocale);
    const QList<QListWidgetItem *> entries =
        name.isEmpty() ? QList<QListWidgetItem *>() : ui->lwLanguage->findItems(name, Qt::MatchFixedString);
    chosenLocale.clear();
    ui->lwLanguage->setCurrentItem(entries.isEmpty() ? nullptr : entries.first());
}

void StyleSelectorDlg::on_listWidget_itemClicked(QListWidgetItem *item)
{
    chosenStylePath = item->data(Qt::UserRole).toString();
    if (chosenStylePath != appliedStylePath)
        changed |= StyleChanged;
}

// The dialog starts from the font shown when the options were opened. A
// cancelled dialog keeps the font chosen before, which the button still shows.
void StyleSelectorDlg::on_pbFont_clicked()
{
    bool accepted = false;
    const QFont font = fontChooser(&accepted, loadedFont, this);
    if (!accepted)
        return;
    chosenFont = font;
    ui->pbFont->setFont(chosenFont);
    if (chosenFont != loadedFont)
        changed |= FontChanged;
}

void StyleSelectorDlg::on_lwLanguage_currentRowChanged(int row)
{
    chosenLocale = localeOfRow(row);
    if (!chosenLocale.isEmpty() && chosenLocale != appliedLocale)
        changed |= LanguageChanged;
}

void StyleSelectorDlg::apply()
{
    if (changed & StyleChanged)
        applyStyle();
    if (changed & FontChanged)
        applyFont();
    if (changed & LanguageChanged)
        applyLanguage();
    changed = 0;
}

// The window is not drawn between clearing the old sheet and applying the new.
void StyleSelectorDlg::applyStyle()
{
    appliedStylePath = chosenStylePath;
    QString path = chosenStylePath;
    mainWindow->setUpdatesEnabled(false);
    mainWindow->clearStyleSheet();
    if (!path.isEmpty())
        mainWindow->loadStyleSheet(path);
    mainWindow->setUpdatesEnabled(true);
    appSettings->setValue(SettingsKeys::style, chosenStylePath);
}

void StyleSelectorDlg::applyFont()
{
    appSettings->setValue(SettingsKeys::font, chosenFont.toString());
    mainWindow->setFontForAll(chosenFont);
}

// A translation that cannot be loaded leaves English; the choice is stored
// all the same.
void StyleSelectorDlg::applyLanguage()
{
    Translations::switchProgramLanguage(chosenLocale);
    appSettings->setValue(SettingsKeys::locale, chosenLocale);
    appliedLocale = chosenLocale;
}
