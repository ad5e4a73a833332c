/*
 * Starts the program, runs its event loop and takes everything down again. main() parses the
 * command line, lets only one instance go on, settles the paths and opens the settings, then
 * builds the tag thread, the library access and the window. Local unique_ptrs own these three,
 * while global raw pointers let the rest of the program reach them.
 */
#include "frame/commandline.h"
#include "corvessa.h"
#include "frame/crashhandler.h"
#include "frame/globals.h"
#include "frame/myapplication.h"
#include "frame/qnsettings.h"
#include "frame/settingskeys.h"
#include "frame/singleinstanceguard.h"
#include "frame/startpaths.h"
#include "frame/translations.h"
#include "library/dbaccess.h"
#include "library/upgrade.h"
#include "library/tags/updatetagthread.h"
#include "options/optiondialog.h"
#include "player/nglwidget.h"
#include "player/player.h"

#include <QDir>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

#include <memory>

namespace {

// The dump type chosen in the settings; -1 keeps the default.
void applyCrashDumpType()
{
    const int dumpType = appSettings->value(SettingsKeys::dumpType, -1).toInt();
    // main() has already installed the handler with -1, so that value needs no second call.
    if (dumpType != -1)
        installCrashHandler(dumpType);
}

} // namespace

int main(int argc, char **argv)
{
    // Runs before the application object is built: on some platforms, and for shared contexts, Qt
    // needs the default surface format that early.
    NGLWidget::setDefaultSurfaceFormat();
    myApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvessa"));
    QApplication::setOrganizationName(QStringLiteral("Corvessa"));

    // The working directory is read here because setCurrent() below replaces it with the program's
    // own.
    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments(), QDir::currentPath());
    installCrashHandler(-1);

    SingleInstanceGuard guard;
    if (!guard.tryAcquire())
        return 0;

    auto splash = std::make_unique<QSplashScreen>(QPixmap(QStringLiteral(":/images/splash.png")));
    splashScreen = splash.get();
    splash->show();

    const QString programDirectory = QCoreApplication::applicationDirPath();
    QDir::setCurrent(programDirectory);

    const StartPaths paths = StartPaths::choose(commandLine, StartEnvironment::forThisProgram(programDirectory));
    dataDirectory = paths.dataDirectory;
    settingsFilePath = paths.settingsFilePath;
    playlistsDirectory = paths.playlistsDirectory;
    appSettings = std::make_unique<QNSettings>(settingsFilePath, QSettings::IniFormat);
    updateCrashDumpFolder();
    // Needs appSettings, so until this point the crash handler runs with the default dump type.
    applyCrashDumpType();

    Translations::installAtStart(appSettings->value(SettingsKeys::locale, Translations::english).toString());

    // Comes before init(), which opens the library.
    upgradeLibraryAfterVersionChange(paths.libraryPath, paths.libraryArgument);

    // Destroyed before the application object: a running QThread must not
    // outlive it.
    auto tagThread = std::make_unique<UpdateTagThread>();
    updateTagThread = tagThread.get();
    auto library = std::make_unique<DbAccess>();
    dbAccess = library.get();
    auto window = std::make_unique<Corvessa>();
    mainWindow = window.get();
    window->setWindowTitle(QStringLiteral("Corvessa ") + programVersion);
    if (!window->init(paths.libraryArgument))
        return -1;
    updateCrashDumpFolder();
    // The lambda reads mainWindow at each call instead of capturing the window, so it gives null
    // once the pointer is cleared at the end.
    application.setPlayerLookup([] { return mainWindow ? static_cast<const NowPlayingSource *>(mainWindow->player) : nullptr; });
    application.startNowPlayingServer();
    OptionDialog::installAsOpener();
    window->show();

    splash->finish(window.get());
    splash.reset();
    splashScreen = nullptr;

    if (!commandLine.fileToPlay.isEmpty())
        window->openFile(commandLine.fileToPlay);

    const int result = QApplication::exec();
    // Teardown reverses the construction, so the window goes while the tag thread, the library and
    // the settings still exist. Each global is cleared after its object is destroyed, so code run
    // by the destructor can still use it.
    window.reset();
    mainWindow = nullptr;
    tagThread.reset();
    updateTagThread = nullptr;
    library.reset();
    dbAccess = nullptr;
    appTranslator.reset();
    qtTranslator.reset();
    appSettings.reset();
    return result;
}
