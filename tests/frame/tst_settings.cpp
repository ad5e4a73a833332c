/*
 * Checks the version text, the defaults that ship as a resource, and the frozen flag of
 * QNSettings. The settings tests work on an ini file in a temporary folder, so the user's own
 * settings are neither read nor changed.
 */
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "frame/startpaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void versionText();
    void builtInDefaults_data();
    void builtInDefaults();
    void frozenDropsWritesAndRemovals();
};

void TestSettings::versionText()
{
    // The leading colons are needed because the test function of the same name hides the global
    // one.
    QCOMPARE(::versionText(), QStringLiteral("1.6.8 / 17.Sep 2020"));
}

void TestSettings::builtInDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("codeDefault");
    QTest::addColumn<QVariant>("expected");

    // Except in the last row, the code default differs from the expected value, so a match proves
    // that the value came from the file and not from the fallback.
    QTest::newRow("compressor gain sub-key") << "main/compressor/gain" << QVariant(99) << QVariant(0);
    QTest::newRow("compressor release") << "main/compressor/release" << QVariant(0) << QVariant(200);
    QTest::newRow("locale") << "main/locale" << QVariant("en") << QVariant("de");
    QTest::newRow("version") << "main/version" << QVariant("1.0.0") << QVariant("1.6.6 / 05.Sep 2018");
    QTest::newRow("video parameter") << "main/videoAppParam" << QVariant() << QVariant("$FILE");
    QTest::newRow("blend type") << "main/blendType" << QVariant(0) << QVariant(1);
    QTest::newRow("silence threshold") << "Player1/silencethreshold" << QVariant(0) << QVariant(-50);
    // The key is spelled this way in the defaults; a corrected spelling would miss it and give
    // false.
    QTest::newRow("spelling kept") << "Player1/continous" << QVariant(false) << QVariant(true);
    QTest::newRow("pause") << "Player1/itpause" << QVariant(0) << QVariant(25);
    QTest::newRow("pre-listen device") << "microplayer/deviceinfo" << QVariant() << QVariant("default device");
    QTest::newRow("extra views") << "xcollections/count" << QVariant(7) << QVariant(0);
    QTest::newRow("archive list") << "Archive_Viewer/lastQueryType" << QVariant(0) << QVariant(1006);
    QTest::newRow("absent key gives code default") << "main/nosuchkey" << QVariant("fallback")
                                                   << QVariant("fallback");
}

void TestSettings::builtInDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, codeDefault);
    QFETCH(QVariant, expected);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvini.ini"));
    QVERIFY(copyResourceFile(QLatin1String(defaultSettingsResource), path));
    QNSettings settings(path, QSettings::IniFormat);
    // An ini file stores plain text, so numbers and booleans are compared as strings.
    QCOMPARE(settings.value(key, codeDefault).toString(), expected.toString());
}

void TestSettings::frozenDropsWritesAndRemovals()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvini.ini"));
    {
        // The inner block ends the object, which writes pending changes to disk, so the bytes read
        // next are complete.
        QNSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("main/version"), QStringLiteral("1.6.6 / 05.Sep 2018"));
        settings.setValue(QStringLiteral("main/geometry"), QByteArray("layout"));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    {
        QNSettings settings(path, QSettings::IniFormat);
        QVERIFY(!settings.frozen);
        settings.frozen = true;
        // Tries all three kinds of change: overwriting a key, adding one and removing one.
        settings.setValue(QStringLiteral("main/version"), ::versionText());
        settings.setValue(QStringLiteral("main/windowState"), QByteArray("docks"));
        settings.remove(QStringLiteral("main/geometry"));
        QCOMPARE(settings.value(QStringLiteral("main/version")).toString(), QStringLiteral("1.6.6 / 05.Sep 2018"));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing the raw bytes after the object has ended shows that its closing write changed
    // nothing either.
    QCOMPARE(file.readAll(), before);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
