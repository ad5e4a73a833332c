/*
 * Turns a style sheet file into finished text and five colours. Loading first settles which file
 * to read, then decodes it, then resolves the variables directly in the stored text. Each
 * variable's value is used twice: as text put in place of the name, and parsed into a colour.
 * Failures don't stop the loading: an unreadable file gives an empty text, and a missing or
 * malformed value an invalid colour.
 */
#include "stylesheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

bool isReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

// Sheets written on this system are UTF-8; older ones may be Latin-1,
// which every byte sequence is.
QString decodeSheet(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

QStringList StyleSheet::builtInSheets()
{
    return {defaultSheet, QStringLiteral(":/images/Racing.qss"), QStringLiteral(":/images/Neon.qss"),
            QStringLiteral(":/images/Sahara.qss")};
}

QString StyleSheet::locate(const QString &path, const QString &programDirectory)
{
    if (isReadableFile(path))
        return path;
    // Only the file name is kept: "/old/skins/Dark.qss" with the program in "/opt/app" is looked
    // for as "/opt/app/Dark.qss".
    const QString besideProgram = QDir(programDirectory).filePath(QFileInfo(path).fileName());
    if (isReadableFile(besideProgram))
        return besideProgram;
    return defaultSheet;
}

StyleSheet StyleSheet::load(const QString &path, const QString &programDirectory)
{
    StyleSheet sheet;
    // The member defaults already describe "none": that name, an empty text and invalid colours.
    if (path == noStyle)
        return sheet;
    sheet.sheetName = locate(path, programDirectory);
    sheet.resolvedText = readSheetFile(sheet.sheetName);
    sheet.resolveVariables();
    return sheet;
}

QString StyleSheet::readSheetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeSheet(file.readAll());
}

void StyleSheet::resolveVariables()
{
    QString &sheet = resolvedText;
    styleColors.defaultTextColor = styleColorValue(substituteStyleVariable(sheet, QStringLiteral("@defaultTextColor"), true));
    const QString darkText = substituteStyleVariable(sheet, QStringLiteral("@darkBkgndColor"), true);
    // Without a definition the text keeps its default "rgb(0,0,0)", while the colour set below
    // becomes invalid.
    if (!darkText.isEmpty())
        styleColors.darkBkgndColorText = darkText;
    styleColors.darkBkgndColor = styleColorValue(darkText);
    styleColors.lightBkgndColor = styleColorValue(substituteStyleVariable(sheet, QStringLiteral("@lightBkgndColor"), true));
    styleColors.borderColor = styleColorValue(substituteStyleVariable(sheet, QStringLiteral("@borderColor"), true));
    styleColors.decorationColor = styleColorValue(substituteStyleVariable(sheet, QStringLiteral("@decorationColor"), true));
}

QString StyleSheet::substituteStyleVariable(QString &sheet, const QString &name, bool remove)
{
    // Group 2 is the value together with its semicolons: "@borderColor = #102030;" gives
    // "#102030;". The character class also takes line breaks, so the semicolon is what ends a
    // value; without one the match runs on until a character outside the class, such as "@" or
    // "{".
    const QRegularExpression definition(QRegularExpression::escape(name)
                                            + QStringLiteral(R"((\s*=\s*)([\w,\d\(\)\s#]+;*))"),
                                        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = definition.match(sheet);
    if (!match.hasMatch())
        return {};
    const QString value = match.captured(2);
    if (remove) {
        // The definition must go before the replacement: its position is only right while the
        // sheet is unchanged, and the name inside it would be replaced as well.
        sheet.remove(match.capturedStart(), match.capturedLength());
        // This replaces plain substrings, so no variable's name may be the beginning of another's.
        sheet.replace(name, value);
    }
    return value;
}

QColor StyleSheet::styleColorValue(const QString &value)
{
    static const QRegularExpression rgb(QStringLiteral(R"((\s*rgb\s*\(\s*)(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,*\s*(\d*))"));
    static const QRegularExpression hex(QStringLiteral(R"((\s*#)([A-Fa-f\d]+))"));

    const QRegularExpressionMatch rgbMatch = rgb.match(value);
    if (rgbMatch.hasMatch()) {
        // The groups hold digits only, so the conversion fails just for a number too large for
        // int; -1 then makes the range check below reject the colour.
        const auto component = [&rgbMatch](int group) {
            bool ok = false;
            const int number = rgbMatch.captured(group).toInt(&ok);
            return ok ? number : -1;
        };
        // Group 1 is the "rgb(" part, so the numbers start at group 2. An empty group 5 means that
        // no alpha was given, and the colour is opaque.
        const int components[] = {component(2), component(3), component(4),
                                  rgbMatch.captured(5).isEmpty() ? 255 : component(5)};
        for (const int number : components) {
            if (number < 0 || number > 255)
                return {};
        }
        return QColor(components[0], components[1], components[2], components[3]);
    }
    const QRegularExpressionMatch hexMatch = hex.match(value);
    if (hexMatch.hasMatch()) {
        // "#1E90FF" gives 30, 144, 255; a fourth byte in front, as in "#801E90FF", changes
        // nothing.
        const quint32 number = hexMatch.captured(2).toUInt(nullptr, 16);
        return QColor((number >> 16) & 0xff, (number >> 8) & 0xff, number & 0xff);
    }
    return {};
}
