#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The program's keyboard grab: while a widget holds it, every key press and
// release of the application, and the question whether a key is a shortcut,
// goes to that widget (and so through the event filters installed on it),
// wherever the focus is, unless a dialog or menu of another window is open. The latest grab wins; a
// release hands the keyboard back to the widget that held it before, if it
// still exists. Only this program's keys are taken: unlike
// QWidget::grabKeyboard on X11, other programs on the desktop keep theirs.
// GUI thread only.
class KeyboardGrab : public QObject
{
    Q_OBJECT

public:
    static void grab(QWidget *owner);
    static void release(QWidget *owner);

    // The widget that gets the keys now; null when nobody holds the grab.
    static QWidget *owner();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static KeyboardGrab &instance();
    static bool isBlockedByOtherWindow(const QWidget *target);
    void dropGoneOwners();

    std::vector<QPointer<QWidget>> owners;  // the latest last
    bool installed = false;
    bool redirecting = false;
    const QEvent *reachedOwner = nullptr;  // compared only, never read
};
