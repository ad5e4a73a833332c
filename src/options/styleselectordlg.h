#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QListWidgetItem;

namespace Ui {
class StyleSelectorDlg;
}

// The "Style & Lang" page of the options dialog: the style sheet of the whole
// program, the font of the main window and its panels, and the language of
// the program's own texts. Choices are only remembered while the page is
// open; apply hands the changed ones to the main window and the program's
// translator and stores them ("main/style", "main/font", "main/locale").
//
// The styles listed are the built-in ones, then the ".qss" files beside the
// program, then those in the data folder when it lies elsewhere (where a
// style of your own goes when the program's folder cannot be written).
class StyleSelectorDlg : public QWidget
{
    Q_OBJECT

public:
    // What apply has to hand on.
    enum Change { LanguageChanged = 1, StyleChanged = 2, FontChanged = 4 };

    explicit StyleSelectorDlg(QWidget *parent = nullptr);
    ~StyleSelectorDlg() override;

    // Shows the stored choices and marks nothing changed.
    void load();
    // Applies and stores what was changed since the last load or apply.
    void apply();

    int changedBits() const { return changed; }

    // The program's folder, whose styles are listed after the built-in ones.
    static inline std::function<QString()> programDirectory = &QCoreApplication::applicationDirPath;
    // The font dialog: the font chosen, `accepted` false when it was cancelled.
    using FontChooser = std::function<QFont(bool *accepted, const QFont &initial, QWidget *parent)>;
    static FontChooser fontChooser;

public slots:
    void on_listWidget_itemClicked(QListWidgetItem *item);
    void on_pbFont_clicked();
    void on_lwLanguage_currentRowChanged(int row);

private:
    void listStyles();
    void listStylesIn(const QString &folder);
    QListWidgetItem *storedStyleEntry(const QString &stored) const;
    void loadStyle();
    void loadFont();
    void loadLanguage();
    void applyStyle();
    void applyFont();
    void applyLanguage();

    std::unique_ptr<Ui::StyleSelectorDlg> ui;
    int changed = 0;
    // A style is told by its path: a style beside the program may carry the
    // name of a built-in one.
    QString appliedStylePath;
    QString chosenStylePath;
    QString appliedLocale;
    QString chosenLocale;
    QFont loadedFont;
    QFont chosenFont;
};
