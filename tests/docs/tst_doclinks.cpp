// Every link of the README and of the pages under docs/ must lead somewhere:
// to a file of the checkout, or to a heading of a Markdown file, named as
// GitHub names a heading's anchor.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// GitHub's anchor of a heading: its text without markup, in lower case,
// keeping letters, digits, blanks, '-' and '_', blanks turned into '-'.
QString anchorOf(QString heading)
{
    // Leaves only the text of a link or picture: "See [the list](list.md)" becomes "See the list".
    // It has to run first, or the letters of the target would end up in the anchor.
    static const QRegularExpression inlineLink(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    heading.replace(inlineLink, QStringLiteral("\\1"));
    heading = heading.trimmed().toLower();
    QString anchor;
    // Other characters are dropped without a dash in their place, so the blanks on both sides of
    // "&&" in "Check && Fix" give two: "check--fix".
    for (const QChar c : std::as_const(heading)) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c == u' ')
            anchor += u'-';
    }
    return anchor;
}

// The text outside code: fenced blocks and inline code spans hold examples,
// not links.
QStringList linesOutsideCode(const QString &text)
{
    static const QRegularExpression codeSpan(QStringLiteral("`[^`]*`"));
    QStringList lines;
    bool inFence = false;
    for (QString line : text.split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            // A blank entry is kept for each skipped line, so that index + 1 remains the line
            // number that brokenLinks() reports.
            lines.append(QString());
            continue;
        }
        if (inFence || line.startsWith(QLatin1String("    ")))
            line.clear();
        lines.append(line.replace(codeSpan, QString()));
    }
    return lines;
}

// The anchors of a Markdown file; a repeated heading gets "-1", "-2", ...
QSet<QString> anchorsOf(const QString &path)
{
    QFile file(path);
    // An unreadable file yields no anchors, so a link to a heading in it counts as broken.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes one to six #, at least one blank and the text. Closing # signs are left out, so "##
    // Notes ##" gives "Notes".
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\s+(.*?)\\s*#*\\s*$"));
    QSet<QString> anchors;
    QHash<QString, int> seen;
    bool inFence = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(QLatin1String("```")))
            inFence = !inFence;
        const QRegularExpressionMatch match = heading.match(line);
        if (inFence || !match.hasMatch())
            continue;
        QString anchor = anchorOf(QString(match.captured(1)).remove(u'`'));
        // Counted by the plain anchor, before a suffix is added: two headings "Notes" give "notes"
        // at count 0 and "notes-1" at count 1.
        const int count = seen.value(anchor, 0);
        seen[anchor] = count + 1;
        if (count > 0)
            anchor += QStringLiteral("-%1").arg(count);
        anchors.insert(anchor);
    }
    return anchors;
}

// The links of a Markdown file that lead nowhere, each with its line.
QStringList brokenLinks(const QString &path, const QString &top)
{
    QFile file(path);
    // Returned like a broken link, so that a page that cannot be read fails the test instead of
    // passing as one without links.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(path)};
    // Starts at the "](" that links and pictures share, accepts <...> around the target and a
    // quoted title after it, and captures the target alone.
    static const QRegularExpression link(QStringLiteral("\\]\\(\\s*<?([^)\\s>]+)>?(?:\\s+\"[^\"]*\")?\\s*\\)"));
    static const QRegularExpression external(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    const QDir folder = QFileInfo(path).dir();
    const QString checkout = QDir(top).canonicalPath();
    QStringList broken;
    const QStringList lines = linesOutsideCode(QString::fromUtf8(file.readAll()));
    for (int number = 0; number < lines.size(); ++number) {
        for (const QRegularExpressionMatch &match : link.globalMatch(lines.at(number))) {
            const QString target = match.captured(1);
            if (external.match(target).hasMatch())
                continue;
            // For "#top-page" hash is 0, so the file part is empty and the page itself is meant.
            // Without a # hash is -1, and left(-1) returns the whole target. Decoding comes after
            // the split, so an encoded %23 in a file name does not start an anchor.
            const int hash = target.indexOf(u'#');
            const QString filePart = QUrl::fromPercentEncoding(target.left(hash).toUtf8());
            const QString anchor = hash < 0 ? QString() : QUrl::fromPercentEncoding(target.mid(hash + 1).toUtf8());
            const QString targetPath = filePart.isEmpty() ? path : folder.absoluteFilePath(filePart);
            // target is filled in last, so that no later arg() takes a "%20" in it for a place
            // marker.
            const QString where = QStringLiteral("%1:%2: %3").arg(path).arg(number + 1).arg(target);
            const QFileInfo info(targetPath);
            // Has to come before the next check: canonicalFilePath() is empty for a file that does
            // not exist.
            if (!info.exists()) {
                broken.append(where + QStringLiteral(" (no such file)"));
                continue;
            }
            // The slash keeps a neighbour such as "checkout-old" from passing as part of
            // "checkout"; the second comparison lets the top folder itself through. Canonical
            // paths have symbolic links and ".." resolved on both sides.
            if (!info.canonicalFilePath().startsWith(checkout + u'/') && info.canonicalFilePath() != checkout) {
                broken.append(where + QStringLiteral(" (outside the checkout)"));
                continue;
            }
            if (!anchor.isEmpty() && !anchorsOf(targetPath).contains(anchor))
                broken.append(where + QStringLiteral(" (no such heading)"));
        }
    }
    return broken;
}

QStringList markdownFiles(const QString &top)
{
    // Listed without a look at the disk: if README.md is missing, brokenLinks() reports it. A
    // missing folder below just adds no pages.
    QStringList files{QDir(top).filePath(QStringLiteral("README.md"))};
    for (const QString &folder : {QStringLiteral("docs"), QStringLiteral("bench")}) {
        QDirIterator pages(QDir(top).filePath(folder), {QStringLiteral("*.md")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (pages.hasNext())
            files.append(pages.next());
    }
    return files;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY leaves only this helper; the test goes on but is marked as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestDocLinks : public QObject
{
    Q_OBJECT

private slots:
    void anchorsAreNamedAsOnGitHub_data();
    void anchorsAreNamedAsOnGitHub();
    void brokenLinksAreFound_data();
    void brokenLinksAreFound();
    void everyLinkOfTheDocumentsResolves_data();
    void everyLinkOfTheDocumentsResolves();
};

void TestDocLinks::anchorsAreNamedAsOnGitHub_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("apostrophe") << "The player's lists" << "the-players-lists";
    QTest::newRow("colon and commas") << "Loudness: knob, gain, compressor, speed" << "loudness-knob-gain-compressor-speed";
    QTest::newRow("ampersands") << "Check && Fix" << "check--fix";
    QTest::newRow("accents") << "Canción del río" << "canción-del-río";
    QTest::newRow("hyphen and underscore") << "Pre-listening my_file" << "pre-listening-my_file";
    QTest::newRow("link in heading") << "See [the list](list.md)" << "see-the-list";
}

void TestDocLinks::anchorsAreNamedAsOnGitHub()
{
    QFETCH(QString, heading);
    QFETCH(QString, anchor);
    QCOMPARE(anchorOf(heading), anchor);
}

void TestDocLinks::brokenLinksAreFound_data()
{
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("page") << QByteArray("[p](sub/page.md)") << true;
    QTest::newRow("heading of a page") << QByteArray("[p](sub/page.md#the-djs-queue)") << true;
    QTest::newRow("repeated heading") << QByteArray("[p](sub/page.md#notes-1)") << true;
    QTest::newRow("heading here") << QByteArray("[p](#top-page)") << true;
    QTest::newRow("picture") << QByteArray("![p](sub/a%20b.png)") << true;
    QTest::newRow("web page") << QByteArray("[p](https://example.org/x.md)") << true;
    QTest::newRow("in a code span") << QByteArray("`[p](gone.md)`") << true;
    QTest::newRow("missing page") << QByteArray("[p](sub/gone.md)") << false;
    QTest::newRow("missing heading") << QByteArray("[p](sub/page.md#the-queue)") << false;
    QTest::newRow("third repeated heading") << QByteArray("[p](sub/page.md#notes-2)") << false;
    QTest::newRow("missing heading here") << QByteArray("[p](#gone)") << false;
    QTest::newRow("missing picture") << QByteArray("![p](sub/gone.png)") << false;
    // False on either ground: if the path exists it lies outside the checkout, and if not there is
    // no such file.
    QTest::newRow("outside the checkout") << QByteArray("[p](../../../../etc/hostname)") << false;
}

void TestDocLinks::brokenLinksAreFound()
{
    QFETCH(QByteArray, link);
    QFETCH(bool, resolves);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // The anchors here are page, the-djs-queue, notes and notes-1. The third Notes stands in a
    // fence and is not counted, so #notes-2 leads nowhere.
    writeFile(top.filePath("sub/page.md"), "# Page\n\n## The DJ's queue\n\n## Notes\n\n## Notes\n\n```\n## Notes\n```\n");
    writeFile(top.filePath("sub/a b.png"), "png");
    writeFile(top.filePath("README.md"), "# Top page\n\nText " + link + " more.\n");
    const QStringList broken = brokenLinks(top.filePath("README.md"), top.path());
    QCOMPARE(broken.isEmpty(), resolves);
}

void TestDocLinks::everyLinkOfTheDocumentsResolves_data()
{
    QTest::addColumn<QString>("file");
    // With a row for each page, the result names the page, and one with broken links does not hide
    // the others. The macro has to be a string literal, as QStringLiteral takes nothing else.
    const QString top = QStringLiteral(CORVESSA_SOURCE_DIR);
    for (const QString &file : markdownFiles(top))
        QTest::newRow(qPrintable(QDir(top).relativeFilePath(file))) << file;
}

void TestDocLinks::everyLinkOfTheDocumentsResolves()
{
    QFETCH(QString, file);
    const QStringList broken = brokenLinks(file, QStringLiteral(CORVESSA_SOURCE_DIR));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

// Nothing here opens a window, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestDocLinks)
#include "tst_doclinks.moc"
