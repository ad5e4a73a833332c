#pragma once

#include <QByteArray>
#include <QDockWidget>
#include <QString>

// The cortina panel: a column of buttons, each bound to a short separating
// track that the DJ queues or pre-listens between sets.
class CortinaDlg : public QDockWidget
{
    Q_OBJECT

public:
    explicit CortinaDlg(QWidget *parent);

    // Run once the dock is in the window.
    void init();
    // Writes "<object name>/geometry"; the panel does not read it back.
    void saveGeometry();

public slots:
    void notifyStatus(int status);

signals:
    void signal_queueTrack(const QByteArray &payload);
    void signal_playInvisible(const QString &path, QWidget *requester);
    void signal_hideAndStop();
};
