// Every window, dialog, options page and panel in German (and in English,
// the texts of the other shipped languages), in each of the four styles:
// every visible text fits the room its widget gives it, none is left in
// English, and the translation file has nothing unfinished.

#include "mainwindowfixture.h"
#include "modalanswer.h"

#include "app/corvessa.h"
#include "frame/globals.h"
#include "frame/stylesheet.h"
#include "frame/translations.h"
#include "frame/commandline.h"
#include "frame/startpaths.h"
#include "browser/cortinadlg.h"
#include "browser/dsavepls.h"
#include "browser/nfiledialog.h"
#include "browser/newquerydlg.h"
#include "browser/plsedit.h"
#include "library/filedialog.h"
#include "library/importer.h"
#include "library/importprogress.h"
#include "library/remapdlg.h"
#include "library/tags/fixresultdlg.h"
#include "library/tags/id3multeditdlg.h"
#include "library/tags/trackpropertydlg.h"
#include "options/optiondialog.h"
#include "player/microplayer.h"
#include "player/player.h"
#include "views/searchsimilar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlRecord>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QTranslator>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

namespace {

// The row order follows this list. initTestCase starts the program in German, so the "de" rows
// need no switch and the program changes language once, before the first "en" row.
const QStringList languages{QStringLiteral("de"), QStringLiteral("en")};

// The path lies in the source tree, not in the build folder, so the test needs the sources at the
// place they were built from.
QString translationFile(const QString &language)
{
    return QStringLiteral(CORVESSA_SOURCE_DIR "/src/resources/translations/corvessa_%1.ts").arg(language);
}

// The texts the German file translates into something else: shown in
// German, each of them is a text left in English.
QSet<QString> translatedSourceTexts()
{
    QFile file(translationFile(QStringLiteral("de")));
    // An unreadable file gives an empty set, which initTestCase turns into a failure. Otherwise
    // the search for English texts would pass without looking for anything.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> sources;
    // Collected across the whole file, because the language check knows a text but not the context
    // it came from. If one entry turns "Name" into "Titel" and another leaves "Name" as it is,
    // "Name" counts as German.
    QSet<QString> translations;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        // False here means a closing tag as well as the end of the file, so the loop goes on and
        // lets atEnd() decide when to stop.
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            // Kept until the translation of the same message comes, which follows its source in
            // the file.
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            translations.insert(translation);
            // An empty translation proves nothing about the source text, so it is left out here.
            // translationFileIsFinished deals with unfinished entries.
            if (!translation.isEmpty() && translation != source)
                sources.insert(source);
        }
    }
    // A word both languages share ("Album", "Genre") is German too.
    return sources - translations;
}

// A button's or a tab's text as drawn: "&&" is one ampersand, a single
// one marks the shortcut and is not drawn.
QString drawnText(QString text)
{
    // Each match takes two characters, so the second half of "&&" is never read as a new shortcut
    // mark: "Rock && &Pop" becomes "Rock & Pop".
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    return text.replace(mnemonic, QStringLiteral("\\1"));
}

// Measures line by line, because horizontalAdvance does not break at a newline and would add the
// lines up.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A widget's room, less what its parents or a scroll area cut off.
QRect visiblePart(const QWidget *widget, const QRect &room)
{
    // The bounding rectangle of the region is used, so a child lying in the middle of the widget
    // takes no room away. A hidden widget has an empty region and therefore no room at all.
    return room.intersected(widget->visibleRegion().boundingRect());
}

// Walks one window and gathers what is wrong with its texts. check() picks a method by widget
// type; that method hands the text to shown() for the language and compares the pixels needed with
// the pixels there. Faults are collected instead of ending the walk, so one failed row names them
// all. The set of English texts is held by reference and must outlive the walk.
class TextWalk
{
public:
    explicit TextWalk(const QSet<QString> &english, bool german)
        : english(english)
        , german(german)
    {
    }

    // The widget must be on screen and laid out before this is called, as the checks rely on final
    // sizes and visible regions.
    void walk(QWidget *root)
    {
        // findChildren returns descendants only, so the root needs its own call.
        check(root);
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            // A dialog or floating window can be a child of the root too. It is left to a row of
            // its own, and hidden pages are left out because they have no valid room.
            if (widget->isVisible() && widget->window() == root->window())
                check(widget);
        }
    }

    QStringList faults;

private:
    // Builds a path of object names for the report. A QLabel "title" in a box "group" gives
    // "group/title (QLabel)". Unnamed parents and Qt's internal "qt_" ones are skipped, and the
    // window's own name is not included.
    static QString where(const QWidget *widget)
    {
        QString path = widget->objectName();
        for (const QWidget *parent = widget->parentWidget(); parent && !parent->isWindow();
             parent = parent->parentWidget()) {
            if (!parent->objectName().isEmpty() && !parent->objectName().startsWith(QLatin1String("qt_")))
                path.prepend(parent->objectName() + QLatin1Char('/'));
        }
        return QStringLiteral("%1 (%2)").arg(path, QLatin1String(widget->metaObject()->className()));
    }

    void clipped(const QWidget *widget, const QString &text, int need, int room)
    {
        faults << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(where(widget), text).arg(need).arg(room);
    }

    void shown(const QWidget *widget, const QString &text)
    {
        // The whole text is compared as the translation file spells it, shortcut mark included.
        // Callers therefore pass the raw text here, not the result of drawnText().
        if (german && english.contains(text))
            faults << QStringLiteral("%1: \"%2\" is English").arg(where(widget), text);
    }

    void check(QWidget *widget)
    {
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button);
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            checkTabs(tabs);
        else if (auto *header = qobject_cast<QHeaderView *>(widget))
            checkHeader(header);
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            checkGroupBox(box);
        else if (auto *dock = qobject_cast<QDockWidget *>(widget))
            checkDock(dock);
        else if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget))
            checkSpinBox(spinBox);
        else if (auto *comboBox = qobject_cast<QComboBox *>(widget))
            checkComboBox(comboBox);
        // Stands outside the chain because a tree view matches none of the types above. Trees in
        // other windows get no check of their columns here; their headers are widgets themselves
        // and come through checkHeader.
        if (auto *files = qobject_cast<QTreeView *>(widget); files && qobject_cast<QFileDialog *>(widget->window()))
            checkFileColumns(files);
    }

    void checkLabel(QLabel *label)
    {
        const QString text = label->text();
        if (text.trimmed().isEmpty() || !label->pixmap().isNull())
            return;
        shown(label, text);
        const int margin = label->margin();
        // contentsRect() leaves out the frame but not the label's margin, so the margin is taken
        // off on all four sides.
        const QRect room = visiblePart(label, label->contentsRect().adjusted(margin, margin, -margin, -margin));
        QSize need;
        // For AutoText the label decides by the same mightBeRichText() test, so the text is
        // measured the way it is drawn. Measured as plain text, the tags would count as width.
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            // A text document has a margin of its own by default, which would be added to the size
            // needed.
            document.setDocumentMargin(0);
            document.setHtml(text);
            // With the width fixed to the room, a wrapping text grows in height. It can then be
            // too wide only through a part that cannot be broken.
            if (label->wordWrap())
                document.setTextWidth(room.width());
            need = QSize(int(document.idealWidth()), int(document.size().height()));
        } else if (label->wordWrap()) {
            need = label->fontMetrics().boundingRect(room, Qt::TextWordWrap | label->alignment(), text).size();
        } else {
            // Without wrapping, the newlines alone make lines: "A\\nB" needs twice the font's
            // height and the width of the wider line.
            need = QSize(widestLine(label->fontMetrics(), text),
                         label->fontMetrics().height() * int(text.count(QLatin1Char('\n')) + 1));
        }
        // One pixel of width and two of height are allowed. In a room 100 px wide, a text of 101
        // px passes and one of 102 px is a fault. The height is looked at only when the width
        // fits, so a label reports one fault at most.
        if (need.width() > room.width() + 1)
            clipped(label, text, need.width(), room.width());
        else if (need.height() > room.height() + 2)
            faults << QStringLiteral("%1: \"%2\" needs %3 px high, has %4")
                          .arg(where(label), text)
                          .arg(need.height())
                          .arg(room.height());
    }

    void checkButton(QAbstractButton *button)
    {
        const QString text = drawnText(button->text());
        if (text.isEmpty())
            return;
        shown(button, button->text());
        // The style works out the text's room from this option and not from the button, so
        // whatever affects that room has to be copied into it.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (auto *push = qobject_cast<QPushButton *>(button)) {
            // These features can change how much of the button the style keeps for its frame, and
            // with it the room left for the text.
            if (push->isFlat())
                option.features |= QStyleOptionButton::Flat;
            if (push->autoDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        QRect room = button->style()->subElementRect(contents, &option, button);
        // A tool button is not laid out as a push button, so the rectangle from the style is
        // replaced by its own, less 3 px on each side: 80 px wide leaves 74. With an icon only,
        // the text is not drawn and needs no room, though its language has been checked above.
        if (auto *tool = qobject_cast<QToolButton *>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return;
            room = tool->rect().adjusted(3, 0, -3, 0);
        }
        int need = widestLine(button->fontMetrics(), text);
        // The icon shares the room with the text: a text of 60 px beside an icon of 16 px needs 60
        // + 16 + 4 = 80. actualSize() is asked because the icon may be smaller than the size set.
        if (!button->icon().isNull() && contents == QStyle::SE_PushButtonContents)
            need += button->icon().actualSize(button->iconSize()).width() + 4;
        room = visiblePart(button, room);
        if (need > room.width() + 1)
            clipped(button, text, need, room.width());
    }

    void checkTabs(QTabBar *tabs)
    {
        for (int index = 0; index < tabs->count(); ++index) {
            if (!tabs->isTabVisible(index))
                continue;
            const QString text = drawnText(tabs->tabText(index));
            shown(tabs, tabs->tabText(index));
            const QRect tab = tabs->tabRect(index);
            // A tab outside the bar can be reached only by scrolling, which is a fault whatever
            // its width, so the width is not measured as well.
            if (!tabs->rect().contains(tab)) {
                faults << QStringLiteral("%1: tab \"%2\" lies beyond the tab bar (scroll arrows)")
                              .arg(where(tabs), text);
                continue;
            }
            // The style's space around a tab's text is counted by half: with a space of 24 px, a
            // text of 60 px needs 72. A tab may thus lose part of its padding before it counts as
            // too narrow.
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            const int need = tabs->fontMetrics().horizontalAdvance(text) + space / 2;
            if (need > tab.width())
                clipped(tabs, text, need, tab.width());
        }
    }

    void checkHeader(QHeaderView *header)
    {
        // Vertical headers are left out, and without a model there are no texts to ask for.
        if (!header->model() || header->orientation() != Qt::Horizontal)
            return;
        for (int logical = 0; logical < header->count(); ++logical) {
            // A column the DJ can widen may start narrow.
            if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0
                || header->sectionResizeMode(logical) != QHeaderView::Fixed)
                continue;
            const QString text =
                header->model()->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            shown(header, text);
            // As the header, its style sheet's font and padding measure it.
            const int need = header->sectionSizeHint(logical);
            const int room = header->sectionSize(logical);
            if (need > room)
                clipped(header, text, need, room);
        }
    }

    // Qt's file dialog: every column as wide as its head, the size, type
    // and date columns as their cells, the dates in the interface's language.
    void checkFileColumns(QTreeView *view)
    {
        // A file dialog may hold other trees, so the model tells which one lists the files.
        const auto *files = qobject_cast<const QFileSystemModel *>(view->model());
        if (!files)
            return;
        const QHeaderView *header = view->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString head = files->headerData(column, Qt::Horizontal).toString();
            shown(header, head);
            const int room = header->sectionSize(column);
            if (header->sectionSizeHint(column) > room)
                clipped(header, head, header->sectionSizeHint(column), room);
            // A file's name may be longer than any dialog is wide.
            for (int row = 0; column > 0 && row < files->rowCount(view->rootIndex()); ++row) {
                // Rows and columns count from the view's root index, which is the folder shown,
                // not the root of the file system.
                const QModelIndex cell = files->index(row, column, view->rootIndex());
                QStyleOptionViewItem option;
                option.initFrom(view);
                // The delegate that draws the cell measures it, so its own padding is part of the
                // width.
                const int need = view->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
                if (need > room)
                    clipped(view, cell.data().toString(), need, room);
            }
        }
        // Column 3 holds the date of change. The first entry is enough, because the language of a
        // date does not depend on the file. The opener's ready() has made sure that the folder has
        // entries.
        const QModelIndex first = files->index(0, 3, view->rootIndex());
        const QString date = QLocale().toString(files->lastModified(first), QLocale::ShortFormat);
        // A short German date consists of digits, dots and a colon, such as 31.12.24 14:05. A
        // letter, as in "2:05 PM", shows that the default locale is another one.
        if (german && date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            faults << QStringLiteral("%1: the date \"%2\" is not German").arg(where(view), date);
    }

    void checkGroupBox(QGroupBox *box)
    {
        const QString text = drawnText(box->title());
        if (text.isEmpty())
            return;
        shown(box, box->title());
        // A check mark costs 20 px, and the box gives its title its width less 12 px. In a
        // checkable box 200 px wide the title may be up to 168 px: 168 + 20 = 188.
        const int need = box->fontMetrics().horizontalAdvance(text) + (box->isCheckable() ? 20 : 0);
        const int room = box->width() - 12;
        if (need > room)
            clipped(box, text, need, room);
    }

    void checkDock(QDockWidget *dock)
    {
        const QString title = dock->windowTitle();
        shown(dock, title);
        // An object name need not be in the translation file, so shown() may not notice it. This
        // test catches a dock whose title was never set to a readable text.
        if (german && title == dock->objectName() && !title.isEmpty())
            faults << QStringLiteral("%1: its title is its internal name \"%2\"").arg(where(dock), title);
        // With a title bar widget of its own, or as a floating window, the dock does not draw its
        // title in the width measured below.
        if (dock->titleBarWidget() || dock->isFloating())
            return;
        const int need = dock->fontMetrics().horizontalAdvance(title) + 40;
        if (need > dock->width())
            clipped(dock, title, need, dock->width());
    }

    void checkSpinBox(QAbstractSpinBox *spinBox)
    {
        // The text is read from the line edit inside the spin box, since that holds the value as
        // displayed, with prefix and suffix.
        auto *edit = spinBox->findChild<QLineEdit *>();
        if (!edit || edit->text().isEmpty())
            return;
        const QString text = edit->text();
        // The match is case sensitive: "-6 db" is a fault in German, "-6 dB" is not.
        if (german && text.contains(QRegularExpression(QStringLiteral("\\d\\s*db$"))))
            faults << QStringLiteral("%1: \"%2\" is not the German unit").arg(where(spinBox), text);
        const QMargins margins = edit->textMargins();
        const QRect room = visiblePart(edit, edit->contentsRect().marginsRemoved(margins).adjusted(2, 0, -2, 0));
        const int need = edit->fontMetrics().horizontalAdvance(text);
        if (need > room.width() + 1)
            clipped(spinBox, text, need, room.width());
    }

    void checkComboBox(QComboBox *comboBox)
    {
        // All entries are checked for their language, as the opened list shows them. The room is
        // measured for the current entry alone.
        for (int index = 0; index < comboBox->count(); ++index)
            shown(comboBox, comboBox->itemText(index));
        const QString text = comboBox->currentText();
        if (text.isEmpty() || comboBox->isEditable())
            return;
        QStyleOptionComboBox option;
        option.initFrom(comboBox);
        option.editable = false;
        option.frame = comboBox->hasFrame();
        option.currentText = text;
        option.subControls = QStyle::SC_All;
        // The style returns the part of the box left for the text, without the frame and the
        // arrow.
        const QRect field = comboBox->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, comboBox);
        const int need = comboBox->fontMetrics().horizontalAdvance(text);
        const int room = visiblePart(comboBox, field).width();
        if (need > room + 1)
            clipped(comboBox, text, need, room);
    }

    const QSet<QString> &english;
    const bool german;
};

// What a row opens: the widget to walk, and what closes it again.
struct Opened
{
    QWidget *widget = nullptr;
    // Set for dialogs made for one row, which are deleted with this struct even when the test
    // returns early. It stays empty for widgets that belong to the main window.
    std::unique_ptr<QWidget> owned;
    // Takes back what the opener changed in the main window, which the following rows use again.
    std::function<void()> close;
    // What must have come before the walk (a folder read), when anything.
    std::function<bool()> ready;
};

using Opener = std::function<Opened(Corvessa *)>;

// Uses show() and not exec(), because exec() would block until someone closed the dialog. Moving
// the returned struct does not move the dialog, so its plain pointer stays valid.
Opened ownedDialog(QWidget *dialog)
{
    Opened opened;
    opened.widget = dialog;
    opened.owned.reset(dialog);
    dialog->show();
    return opened;
}

// A file dialog in its detail view on this source folder, ready once the
// folder's entries are read.
Opened fileDialog(QFileDialog *dialog)
{
    // The detail view is the one with columns, which checkFileColumns measures.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setDirectory(QStringLiteral(CORVESSA_SOURCE_DIR));
    Opened opened = ownedDialog(dialog);
    // The model reads the folder in the background, so the rows arrive some time after show(). The
    // lambda keeps a plain pointer and may be called only while the struct still owns the dialog.
    opened.ready = [dialog] {
        const auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        return view && view->model() && view->model()->rowCount(view->rootIndex()) > 3;
    };
    return opened;
}

// Lives as long as the program, so it outlasts each dialog that is given it.
Importer::Counters importCounters;

// The name becomes part of the row's name and of the screenshot's file name: "audio" gives
// options-audio and options-audio.png.
const QList<QPair<QString, int>> optionPages{
    {QStringLiteral("about"), OptionDialog::AboutPage},
    {QStringLiteral("audio"), OptionDialog::AudioPage},
    {QStringLiteral("compressor"), OptionDialog::CompressorPage},
    {QStringLiteral("tone-generator"), OptionDialog::ToneGeneratorPage},
    {QStringLiteral("list-colors"), OptionDialog::ListColorsPage},
    {QStringLiteral("style"), OptionDialog::StylePage},
    {QStringLiteral("database"), OptionDialog::DatabasePage},
    {QStringLiteral("misc"), OptionDialog::MiscPage},
    {QStringLiteral("tags"), OptionDialog::TagsPage},
    {QStringLiteral("video"), OptionDialog::VideoPage},
    {QStringLiteral("blend"), OptionDialog::BlendPage},
    {QStringLiteral("player-colors"), OptionDialog::PlayerColorsPage},
};

// Builds the list of windows without opening any; an opener runs when its row does. textsFit_data
// stores positions in this list and textsFit builds it anew, so two calls must give the same
// entries in the same order.
QList<QPair<QString, Opener>> windows()
{
    QList<QPair<QString, Opener>> list;
    list.append({QStringLiteral("main"), [](Corvessa *window) {
                     Opened opened;
                     opened.widget = window;
                     return opened;
                 }});
    list.append({QStringLiteral("main-small"), [](Corvessa *window) {
                     Opened opened;
                     opened.widget = window;
                     // The same main window serves the later rows, so the small interface has to
                     // be switched off again.
                     window->player->setMiniInterface(true);
                     opened.close = [window] { window->player->setMiniInterface(false); };
                     return opened;
                 }});
    list.append({QStringLiteral("cortina-edit"), [](Corvessa *window) {
                     Opened opened;
                     opened.widget = window;
                     window->cortinaPanel->show();
                     // The buttons are found by object name, so renaming them in the panel must be
                     // followed here. Cancel ends the editing that this click begins, while the
                     // panel itself stays shown.
                     window->cortinaPanel->findChild<QAbstractButton *>(QStringLiteral("pBEdit"))->click();
                     opened.close = [window] {
                         window->cortinaPanel->findChild<QAbstractButton *>(QStringLiteral("pBCancel"))->click();
                     };
                     return opened;
                 }});
    list.append({QStringLiteral("prelisten"), [](Corvessa *window) {
                     Opened opened;
                     opened.widget = window->preListenPlayer;
                     window->preListenPlayer->show();
                     opened.close = [window] { window->preListenPlayer->hide(); };
                     return opened;
                 }});
    for (const auto &[name, page] : optionPages) {
        // The page is captured by value, because the opener runs long after this loop has ended.
        // The "options-" prefix is also what textsFit looks for when it takes screenshots.
        list.append({QStringLiteral("options-") + name, [page](Corvessa *window) {
                         auto *dialog = new OptionDialog(window->player, page);
                         return ownedDialog(dialog);
                     }});
    }
    list.append({QStringLiteral("import"), [](Corvessa *window) {
                     importCounters.done = false;
                     return ownedDialog(new ImportProgress(importCounters, window));
                 }});
    list.append({QStringLiteral("remap"), [](Corvessa *window) { return ownedDialog(new RemapDlg(window)); }});
    list.append({QStringLiteral("save-playlist"),
                 [](Corvessa *window) { return ownedDialog(new DSavePls(window, false)); }});
    list.append({QStringLiteral("new-search"),
                 [](Corvessa *window) { return ownedDialog(new NewQueryDlg(window, -1)); }});
    list.append({QStringLiteral("playlist-editor"), [](Corvessa *window) { return ownedDialog(new PlsEdit(window)); }});
    list.append({QStringLiteral("search-similar"), [](Corvessa *window) {
                     // Static, because the dialog receives a pointer to it and lives on after this
                     // opener has returned. The empty track list of the tag editor is static for
                     // the same reason.
                     static QString text = QStringLiteral("Pugliese");
                     return ownedDialog(new SearchSimilar(&text, QObject::tr("Artist"), window));
                 }});
    list.append({QStringLiteral("track-properties"),
                 [](Corvessa *window) { return ownedDialog(new TrackPropertyDlg(window)); }});
    list.append({QStringLiteral("tag-editor"), [](Corvessa *window) {
                     static QList<QSqlRecord> noTracks;
                     return ownedDialog(new ID3MultEditDlg(&noTracks, window));
                 }});
    list.append({QStringLiteral("add-music"), [](Corvessa *window) {
                     auto *dialog = new FileDialog(window);
                     // Called before the dialog is shown, so that the added boxes are laid out and
                     // walked with the rest.
                     dialog->addOptionBoxes();
                     return fileDialog(dialog);
                 }});
    list.append({QStringLiteral("import-playlist"),
                 [](Corvessa *window) { return fileDialog(new NFileDialog(window)); }});
    list.append({QStringLiteral("fix-result"), [](Corvessa *window) {
                     auto *dialog = new FixResultDlg(window);
                     dialog->setResult(2, QString());
                     return ownedDialog(dialog);
                 }});
    return list;
}

// lrelease's report on a translation file: "Generated N translation(s)
// (F finished and U unfinished)" and "Ignored K untranslated source text(s)".
QString releaseReport(const QString &tsFile, const QString &qmFile)
{
    QProcess lrelease;
    // Both output streams are joined, so the report is found whichever of them the tool writes to.
    lrelease.setProcessChannelMode(QProcess::MergedChannels);
    lrelease.start(QStringLiteral(CORVESSA_LRELEASE), {tsFile, QStringLiteral("-qm"), qmFile});
    // Waits a minute at most. If the tool cannot be started the report is empty, and the caller
    // fails because its pattern finds no match.
    lrelease.waitForFinished(60000);
    return QString::fromLocal8Bit(lrelease.readAll());
}

} // namespace

// Runs all rows on a single main window. initTestCase starts it in German, and textsFit brings it
// to the row's language and style, opens the row's window, walks it and closes it again. The
// members language and style remember the current state, so a switch happens only when a row needs
// one.
class TestGermanTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void translationFileIsFinished();
    void textsFit_data();
    void textsFit();
    void firstQuestionSpeaksTheSettingsLanguage();

private:
    void useLanguage(const QString &language);
    void useStyle(const QString &style);

    MainWindowFixture fixture;
    QSet<QString> english;
    QString language;
    // Empty at first, so the first row loads its style sheet.
    QString style;
};

void TestGermanTexts::initTestCase()
{
    english = translatedSourceTexts();
    QVERIFY(!english.isEmpty());
    fixture.writeSetting(QStringLiteral("main/locale"), QStringLiteral("de"));
    // Comes before the window is built, so the texts set while it is built are German from the
    // start.
    Translations::installAtStart(QStringLiteral("de"));
    language = QStringLiteral("de");
    QVERIFY(fixture.start());
    fixture.window()->resize(1400, 900);
    fixture.window()->show();
    // Sizes and visible regions are reliable only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(fixture.window()));
}

void TestGermanTexts::cleanupTestCase()
{
    // The window goes first, while the translators it used still exist. They are global, so they
    // are released here and not after the application object, which QTEST_MAIN destroys at the end
    // of main().
    fixture.stop();
    appTranslator.reset();
    qtTranslator.reset();
}

void TestGermanTexts::translationFileIsFinished()
{
    QTemporaryDir folder;
    const QString report = releaseReport(translationFile(QStringLiteral("de")), folder.filePath(QStringLiteral("de.qm")));
    // The groups are the total, the finished and the unfinished count. "Generated 900
    // translation(s) (898 finished and 2 unfinished)" gives 2 in the third group and fails.
    static const QRegularExpression generated(QStringLiteral("Generated (\\d+) translation\\(s\\) \\((\\d+) finished and (\\d+) unfinished\\)"));
    const QRegularExpressionMatch counts = generated.match(report);
    QVERIFY2(counts.hasMatch(), qPrintable(report));
    QVERIFY2(counts.captured(1).toInt() > 0, qPrintable(report));
    QVERIFY2(counts.captured(3).toInt() == 0, qPrintable(report));
    // Texts without a translation are left out of the generated count and reported on a line of
    // their own, so a count of 0 unfinished does not rule them out.
    QVERIFY2(!report.contains(QLatin1String("Ignored")), qPrintable(report));
}

void TestGermanTexts::textsFit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("window");
    const auto list = windows();
    for (const QString &language : languages) {
        // The windows vary fastest, then the styles, then the languages. This order keeps the
        // costly switches of style and language few.
        for (const QString &style : StyleSheet::builtInSheets()) {
            const QString styleName = QFileInfo(style).baseName();
            // The row carries the position in the list, since an int can be a test column as it
            // is, while its name shows the window.
            for (int index = 0; index < list.size(); ++index)
                QTest::addRow("%s-%s-%s", qPrintable(language), qPrintable(styleName), qPrintable(list.at(index).first))
                    << language << style << index;
        }
    }
}

void TestGermanTexts::useLanguage(const QString &wanted)
{
    if (wanted == language)
        return;
    language = wanted;
    Translations::switchProgramLanguage(wanted);
    // Qt's own texts are English in its source, so English needs no Qt translator at all. For
    // another language it is installed again.
    if (wanted == Translations::english)
        QCoreApplication::removeTranslator(qtTranslator.get());
    else
        QCoreApplication::installTranslator(qtTranslator.get());
    // Lets the widgets handle the language change before a row opens its window.
    QCoreApplication::processEvents();
}

void TestGermanTexts::useStyle(const QString &wanted)
{
    if (wanted == style)
        return;
    style = wanted;
    QString path = wanted;
    fixture.window()->loadStyleSheet(path);
    QCoreApplication::processEvents();
}

void TestGermanTexts::textsFit()
{
    // These locals hide the members of the same names. The members still describe the previous
    // row, which is what useLanguage and useStyle compare with.
    QFETCH(QString, language);
    QFETCH(QString, style);
    QFETCH(int, window);
    useLanguage(language);
    useStyle(style);

    const auto list = windows();
    // Opened after both switches, so a dialog is built in the row's language and style.
    Opened opened = list.at(window).second(fixture.window());
    QVERIFY(QTest::qWaitForWindowExposed(opened.widget));
    if (opened.ready)
        QTRY_VERIFY(opened.ready());
    // Lets pending layout work finish, so that the walk measures final sizes.
    QCoreApplication::processEvents();

    // Each language but English is checked for texts left in English. The English rows check the
    // room alone.
    TextWalk walk(english, language != Translations::english);
    walk.walk(opened.widget);

    const QByteArray shotFolder = qgetenv("CORVESSA_SCREENSHOT_DIR");
    const QString name = list.at(window).first;
    // One picture for each options page, in German and the default style, and only when the
    // variable names a folder. It is taken while the page is still open.
    if (!shotFolder.isEmpty() && language == QLatin1String("de") && style == StyleSheet::defaultSheet
        && name.startsWith(QLatin1String("options-"))) {
        QDir().mkpath(QString::fromLocal8Bit(shotFolder));
        opened.widget->grab().save(QDir(QString::fromLocal8Bit(shotFolder)).filePath(name + QStringLiteral(".png")));
    }

    // Closing comes before the verdict, because a failing QVERIFY2 leaves the function at once and
    // the next row would find the main window in a changed state.
    if (opened.close)
        opened.close();
    opened.owned.reset();
    QVERIFY2(walk.faults.isEmpty(), qPrintable(QLatin1Char('\n') + walk.faults.join(QLatin1Char('\n'))));
}

// The question for a missing library comes before the window, in the
// language of the settings the program starts with, with German buttons.
void TestGermanTexts::firstQuestionSpeaksTheSettingsLanguage()
{
    // With the running program in English, German words in the question can come only from the
    // settings file written below.
    useLanguage(QStringLiteral("en"));
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("corvini.ini"));
    {
        // The inner block ends the life of the QSettings object, which writes its value to disk
        // before StartPaths reads the file.
        QSettings file(settings, QSettings::IniFormat);
        file.setValue(QStringLiteral("main/locale"), QStringLiteral("de"));
    }
    CommandLine commandLine;
    // Nothing exists at this path in the fresh folder, and that is what brings up the question.
    commandLine.libraryArgument = folder.filePath(QStringLiteral("new/archive.db3"));
    commandLine.settingsArgument = settings;
    QString text;
    QStringList buttons;
    // Set up before choose(), which does not return while the question is open. For a modal window
    // that is not a message box the function returns false and leaves it alone.
    ModalAnswer answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        text = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << drawnText(button->text());
        // No is clicked after the texts have been read, since the box and its buttons may be gone
        // once it closes.
        box->button(QMessageBox::No)->click();
        return true;
    });
    StartPaths::choose(commandLine, StartEnvironment::forThisProgram(folder.path()));
    QCOMPARE(text, QStringLiteral("Datenbank|Die Datenbank existiert nicht.\nNeu anlegen?"));
    // The order of the buttons differs between platforms, so they are sorted before the
    // comparison.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
    useLanguage(QStringLiteral("de"));
}

QTEST_MAIN(TestGermanTexts)
#include "tst_germantexts.moc"
