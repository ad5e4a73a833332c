#include "frame/globals.h"
#include "options/aboutdlg.h"

#include <QLabel>
#include <QTest>

// The About page: the version line is a link to the product's web page,
// opened in the browser, and the picture is the splash screen's.
class TestAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void versionLinkAndPicture()
    {
        const AboutDlg page;
        const auto *version = page.findChild<QLabel *>(QStringLiteral("lbVersioninfo"));
        QVERIFY(version->text().startsWith(QStringLiteral("<a href=\"https://example.org/corvessa\"")));
        QVERIFY(version->text().endsWith(QStringLiteral(">Version: 1.6.8/ 17.Sep 2020 </a>")));
        QVERIFY(version->openExternalLinks());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label"))->pixmap().toImage(),
                 QPixmap(QStringLiteral(":/images/splash.png")).toImage());
    }
};

QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
