/*
 * Opens the Fadeon page over a private settings file and checks that its radio buttons and slider,
 * the globals blendType and blendSpeed, and the two settings keys agree. Stored values go in
 * before the page is built, since building it already sets the globals and may write the speed
 * back. One test then calls apply(), the other changes the controls without it.
 */
#include "frame/globals.h"
#include "frame/qnsettings.h"
#include "options/fadeon.h"

#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// The blend page: what it shows for the stored values, and that every
// choice reaches the knob's values and the settings at once.
class TestFadeon : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(folder.isValid());
        // The folder lasts for the whole run and the file name stays the same, so the settings are
        // cleared to drop what an earlier row wrote.
        appSettings = std::make_unique<QNSettings>(folder.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
        appSettings->clear();
        // Neither -1 is a value the page can give, so a later match proves that the page set the
        // global itself.
        blendType = -1;
        blendSpeed = -1;
    }
    void cleanup() { appSettings.reset(); }

    void storedValuesShown_data()
    {
        QTest::addColumn<QVariant>("storedType");
        QTest::addColumn<QVariant>("storedSpeed");
        QTest::addColumn<bool>("curve");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QVariant>("speedKeyAfter");

        QTest::newRow("nothing stored") << QVariant() << QVariant() << true << 2 << QVariant(2);
        QTest::newRow("line, speed 3") << QVariant(0) << QVariant(3) << false << 3 << QVariant(3);
        QTest::newRow("type 5 is the curve") << QVariant(5) << QVariant(4) << true << 4 << QVariant(4);
        // The slider starts at 1: a stored 0 sends no change, and only the
        // held value keeps the blend from stalling.
        QTest::newRow("speed 0 held at 1") << QVariant(1) << QVariant(0) << true << 1 << QVariant(0);
        QTest::newRow("speed 9 held at 4") << QVariant(1) << QVariant(9) << true << 4 << QVariant(4);
        // Text reads as the number 0. For the type that means the line; for the speed it is held
        // at 1, where the slider already stands, so the stored text remains until apply() replaces
        // it with 1.
        QTest::newRow("text") << QVariant(QStringLiteral("curve")) << QVariant(QStringLiteral("fast")) << false << 1
                              << QVariant(QStringLiteral("fast"));
    }

    void storedValuesShown()
    {
        QFETCH(QVariant, storedType);
        QFETCH(QVariant, storedSpeed);
        QFETCH(bool, curve);
        QFETCH(int, speed);
        QFETCH(QVariant, speedKeyAfter);
        if (storedType.isValid())
            appSettings->setValue(typeKey, storedType);
        if (storedSpeed.isValid())
            appSettings->setValue(speedKey, storedSpeed);
        Fadeon page;
        QCOMPARE(page.findChild<QRadioButton *>(QStringLiteral("rb2"))->isChecked(), curve);
        QCOMPARE(page.findChild<QRadioButton *>(QStringLiteral("rb1"))->isChecked(), !curve);
        QCOMPARE(slider(page)->value(), speed);
        QCOMPARE(blendType, curve ? 1 : 0);
        QCOMPARE(blendSpeed, speed);
        // Compared as text, so that a number and its written form count as equal and the word in
        // the last row can be checked too.
        QCOMPARE(appSettings->value(speedKey).toString(), speedKeyAfter.toString());

        page.apply();
        QCOMPARE(appSettings->value(speedKey).toInt(), speed);
        QCOMPARE(appSettings->value(typeKey).toInt(), curve ? 1 : 0);
    }

    void choiceCountsAtOnce()
    {
        Fadeon page;
        auto *line = page.findChild<QRadioButton *>(QStringLiteral("rb1"));
        auto *curve = page.findChild<QRadioButton *>(QStringLiteral("rb2"));
        // With nothing stored the page opens on the curve at speed 2, so this click and the End
        // key below are both real changes.
        line->click();
        QCOMPARE(blendType, 0);
        QCOMPARE(appSettings->value(typeKey).toInt(), 0);
        QCOMPARE(image(line), QIcon(QStringLiteral(":/images/blend1.png")).pixmap(64).toImage());
        QCOMPARE(image(curve), QIcon(QStringLiteral(":/images/blend2off.png")).pixmap(64).toImage());
        QTest::keyClick(slider(page), Qt::Key_End);
        QCOMPARE(blendSpeed, 4);
        QCOMPARE(appSettings->value(speedKey).toInt(), 4);
        curve->click();
        QCOMPARE(blendType, 1);
        QCOMPARE(appSettings->value(typeKey).toInt(), 1);
        QCOMPARE(image(line), QIcon(QStringLiteral(":/images/blend1off.png")).pixmap(64).toImage());
    }

private:
    static QSlider *slider(const Fadeon &page) { return page.findChild<QSlider *>(QStringLiteral("hsBlendSpeed")); }
    // QIcon has no comparison of its own, so icons are compared by their pixels, drawn at one
    // fixed size.
    static QImage image(const QRadioButton *button) { return button->icon().pixmap(64).toImage(); }

    const QString typeKey = QStringLiteral("main/blendType");
    const QString speedKey = QStringLiteral("main/blendSpeed");
    QTemporaryDir folder;
};

QTEST_MAIN(TestFadeon)
#include "tst_fadeon.moc"
