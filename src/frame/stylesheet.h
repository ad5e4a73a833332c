#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

// One style sheet, read and made ready for the main window: the file that
// is really used (after the fallbacks), its text with the five colour
// variables resolved, and the colours those variables define.
//
// A sheet may define, at its top, the variables
//   @defaultTextColor  @darkBkgndColor  @lightBkgndColor  @borderColor  @decorationColor
// as "@name = rgb(r, g, b);", "@name = rgb(r, g, b, alpha);" or "@name = #RRGGBB;".
// The first definition of a name counts; it is taken out of the sheet and
// every other use of the name, before or after it, becomes its value text.
//
// The main window applies a sheet with:
//
//     const StyleSheet sheet = StyleSheet::load(path);
//     if (sheet.isNone()) { clearStyleSheet(); return; }         // colours kept, no signal
//     path = sheet.name();                                       // the file really used
//     ...let the panels reload their images, setStyleSheet(QString())...
//     styleName = sheet.name();
//     defaultTextColor = sheet.colors().defaultTextColor;  // and the other four,
//     darkBkgndColorText = sheet.colors().darkBkgndColorText; // plus this text
//     setStyleSheet(sheet.text());
//     emit signal_styleSheetLoaded();
class StyleSheet
{
public:
    // The colours of the five variables; a variable the sheet lacks gives
    // an invalid colour.
    struct Colors
    {
        QColor defaultTextColor;
        QColor darkBkgndColor;
        QColor lightBkgndColor;
        QColor borderColor;
        QColor decorationColor;
        // The value text of @darkBkgndColor, for panels that write it into
        // style sheets of their own.
        QString darkBkgndColorText = QStringLiteral("rgb(0,0,0)");
    };

    static inline const QString noStyle = QStringLiteral("none");
    static inline const QString defaultSheet = QStringLiteral(":/images/OceanNight.qss");

    // The sheets built into the program, the default first.
    static QStringList builtInSheets();

    // Reads the sheet for `path`. "none" gives a sheet that is none. A path
    // that is not a readable file falls back to the file of the same name
    // in `programDirectory`, and when that is not one either, to the
    // built-in default sheet.
    static StyleSheet load(const QString &path,
                           const QString &programDirectory = QCoreApplication::applicationDirPath());

    // The path `load` ends up reading for `path` (see `load`).
    static QString locate(const QString &path, const QString &programDirectory);

    // Finds the first definition of the variable `name` in `sheet` and
    // returns its value text (empty when there is none). With `remove`, the
    // definition is taken out and every other occurrence of `name` replaced
    // by the value.
    static QString substituteStyleVariable(QString &sheet, const QString &name, bool remove);

    // The colour of a variable's value text: "rgb(r, g, b)", "rgb(r, g, b, a)"
    // or "#" with hexadecimal digits whose lowest three bytes are red, green
    // and blue. Anything else, and components above 255, give an invalid colour.
    static QColor styleColorValue(const QString &value);

    bool isNone() const { return sheetName == noStyle; }
    // The path of the file read, or "none"; the main window keeps it as its style name.
    const QString &name() const { return sheetName; }
    // The sheet with its variables resolved, ready for setStyleSheet.
    const QString &text() const { return resolvedText; }
    const Colors &colors() const { return styleColors; }

private:
    static QString readSheetFile(const QString &path);
    void resolveVariables();

    QString sheetName = noStyle;
    QString resolvedText;
    Colors styleColors;
};
