#pragma once

#include <QObject>

// Qt's own file dialogs as the interface's language has them: Qt formats
// their sizes and dates in the system's locale, whatever the program speaks,
// and gives their columns and their places a fixed first width that cuts
// longer German texts. Installed on the application, this filter gives each
// file dialog, when it is shown, the program's locale for both columns, and
// columns and places as wide as their contents. GUI thread only.
class FileDialogColumns : public QObject
{
    Q_OBJECT

public:
    // Installs one filter on the application; later calls change nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
