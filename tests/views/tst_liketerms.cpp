/*
 * Runs buildLikeTerms on rows of typed text and compares both things it changes: the parenthesised
 * SQL condition written to the second argument and the lower-case text left in the first. The rows
 * fix where a term starts and ends, how + and | join terms, and what comes out when no term is
 * found. A separate test feeds it long input.
 */
#include "views/liketerms.h"

#include <QTest>

// What typed search text becomes in a statement: only word characters and
// the blanks inside a term reach it.
class TestLikeTerms : public QObject
{
    Q_OBJECT

private slots:
    void groups_data();
    void groups();
    void longPaste();
};

void TestLikeTerms::groups_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("lowered");

    // Spells out one condition exactly, since groups() compares whole strings, quotes and percent
    // signs included.
    const auto like = [](const char *term) {
        return QStringLiteral("LOWER(title) LIKE \"%") + QString::fromUtf8(term) + QStringLiteral("%\"");
    };
    const auto one = [&](const char *term) { return QLatin1Char('(') + like(term) + QLatin1Char(')'); };

    QTest::newRow("two terms") << "blue moon + sea"
                               << "(" + like("blue moon") + " AND " + like("sea") + ")" << "blue moon + sea";
    QTest::newRow("either") << "a | b" << "(" + like("a") + " OR " + like("b") + ")" << "a | b";
    QTest::newRow("three") << "a+b+c" << "(" + like("a") + " AND " + like("b") + " AND " + like("c") + ")"
                           << "a+b+c";
    QTest::newRow("upper case") << "Blue MOON" << one("blue moon") << "blue moon";
    QTest::newRow("blanks and a hyphen") << "  -jazz  " << one("jazz") << "  -jazz  ";
    // Once a term has begun, a slash, apostrophe, comma, semicolon, quote or percent sign ends the
    // whole parse, so dc is dropped here. Before a term such characters are skipped: %3 %1 gives
    // 3.
    QTest::newRow("slash ends") << "ac/dc" << one("ac") << "ac/dc";
    QTest::newRow("apostrophe ends") << "it's" << one("it") << "it's";
    QTest::newRow("comma ends") << "rock, pop" << one("rock") << "rock, pop";
    QTest::newRow("digits") << "3 Doors Down" << one("3 doors down") << "3 doors down";
    QTest::newRow("placeholder digits") << "%3 %1" << one("3") << "%3 %1";
    QTest::newRow("underscore") << "a_b" << one("a_b") << "a_b";
    QTest::newRow("umlauts") << QStringLiteral("Café Müller") << one("café müller") << QStringLiteral("café müller");
    // The accent is a code point of its own after the e. It has to count as part of the word, or
    // the term would stop at cafe.
    QTest::newRow("decomposed accent") << QStringLiteral("cafe\u0301 x") << one("cafe\u0301 x")
                                       << QStringLiteral("cafe\u0301 x");
    QTest::newRow("double quote") << "x\" OR 1=1 --" << one("x") << "x\" or 1=1 --";
    QTest::newRow("single quote") << "';DROP TABLE tracks" << one("drop table tracks") << "';drop table tracks";
    // Without a term the result is empty, with no parentheses left over.
    QTest::newRow("percent") << "%" << QString() << "%";
    QTest::newRow("semicolon") << "a;b" << one("a") << "a;b";
    QTest::newRow("comment") << "-- x" << one("x") << "-- x";
    QTest::newRow("empty") << "" << QString() << "";
    QTest::newRow("only punctuation") << "?!.-/" << QString() << "?!.-/";
    // An operator with nothing after it must not leave a dangling AND or OR.
    QTest::newRow("trailing plus") << "rock +" << one("rock") << "rock +";
    QTest::newRow("trailing bar") << "rock|" << one("rock") << "rock|";
}

void TestLikeTerms::groups()
{
    QFETCH(QString, typed);
    QFETCH(QString, group);
    QFETCH(QString, lowered);
    // Starts filled, so the comparison fails if the function appends instead of replacing.
    QString out = QStringLiteral("old content");
    buildLikeTerms(typed, out, "title");
    QCOMPARE(out, group);
    QCOMPARE(typed, lowered);
}

// A pasted page of text stays one term of word characters, quickly.
void TestLikeTerms::longPaste()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("word\"%'; ");
    QString out;
    buildLikeTerms(text, out, "artist");
    // The first double quote ends the term, so 9000 typed characters come down to one word.
    QCOMPARE(out, QStringLiteral("(LOWER(artist) LIKE \"%word%\")"));

    QString words = QString(10000, QLatin1Char('a'));
    buildLikeTerms(words, out, "artist");
    // The fixed part has 25 characters, so 10025 are expected. The previous result was still in
    // out and must be gone.
    QCOMPARE(out.size(), 10000 + QStringLiteral("(LOWER(artist) LIKE \"%%\")").size());
}

QTEST_GUILESS_MAIN(TestLikeTerms)
#include "tst_liketerms.moc"
