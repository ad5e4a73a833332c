#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

class QWidget;

// Tells the DJ about tag writes that failed. Failures that come within a
// moment of each other (several fields of one edit, a pass of the
// tag-writing thread) share one red self-closing box, so a burst never
// buries the screen. Lives on the GUI thread.
class TagWriteWarning : public QObject
{
    Q_OBJECT

public:
    explicit TagWriteWarning(QObject *parent = nullptr);

    // The warning at close: one box listing the files that kept their old tags.
    static void showCloseWarning(QWidget *parent, const QStringList &lines);

    // One line of the close warning.
    static QString describe(const QString &path, const QString &reason);

    static constexpr int burstMs = 300;

    // While held, failures gather; the release shows them in one box. An
    // edit of many tracks that runs longer than a burst reports once.
    void hold(bool on);

public slots:
    void collect(const QString &path, const QString &reason);

private:
    void showBox();

    QList<QPair<QString, QString>> failures;   // path, reason
    QTimer burst;
    bool held = false;
};
