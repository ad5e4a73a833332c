/*
 * Lets a few keys drive the player whatever widget has the focus. Turning key control on installs
 * this object as event filter on the watched widgets and grabs the keyboard for twQueued, so key
 * presses arrive in eventFilter, are looked up in keyAction, and run the action found with a flash
 * of the panel. keysEnabled holds the button's choice, keyControlActive whether control is
 * running, and keyboardGrabbed whether the grab is held. While editEnabled is set, focus leaving a
 * watched widget gives up the grab and focus entering one takes it back.
 */
#include "player.h"

#include "activeprogressbar.h"
#include "historytable.h"
#include "keyboardgrab.h"
#include "ntablewidget.h"
#include "nwidget.h"
#include "playtabline.h"
#include "qdropframe.h"
#include "viswidget.h"

#include "frame/globals.h"
#include "frame/qpushbuttonshadow.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {
constexpr double volumeKeyStep = 0.2;
} // namespace

QList<QWidget *> Player::watchedWidgets() const
{
    return {pbUseKeys,   ctrlFrame,        dockWidgetArea,    dsbWait,    hsBalance, pbBlend, pbCompressor,
            pbCompressor_2, pbCont,        pbCont2,           pbMiddle,   pbMini,    pbMinus, pbPlus,
            pbNext,      pbNext2,          pbPlay,            pbPlay2,    pbStop,    pbStop2, playControlFrame,
            playcontrolframe2, progressBar, twDone,           twPlay,     twQueued,  visFrame, volumeSlider,
            visWidget};
}

void Player::on_pbUseKeys_clicked(bool checked)
{
    keysEnabled = checked;
    pbUseKeys->setChecked(checked);
    enableKeyControl(checked);
}

// Returns the button's choice, not the state passed in, so a caller that switches control off can
// tell whether to switch it on again; keysEnabled itself stays untouched.
bool Player::enableKeyControl(bool on)
{
    keyControlActive = on;
    installKeyFilters(on);
    if (on)
        takeKeyboard();
    else
        releaseKeyboard(KeysStyle::Off);
    return keysEnabled;
}

void Player::installKeyFilters(bool install)
{
    // Qt keeps one entry per filter object, so installing again does not deliver events twice, and
    // removing a filter that is not there does nothing.
    for (QWidget *widget : watchedWidgets()) {
        if (install)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

void Player::showKeysStyle(KeysStyle style)
{
    // Off and Released take their text colour from normalTimeStyle, so styleSheetLoaded has to
    // come back here after changing it.
    switch (style) {
    case KeysStyle::Off:
        pbUseKeys->setStyleSheet(
            QStringLiteral("QPushButton{padding: 0x; border: none; %1;}QToolTip{color:black;}; ").arg(normalTimeStyle));
        break;
    case KeysStyle::Held:
        pbUseKeys->setStyleSheet(QStringLiteral(
            "QPushButton{padding: 0x; border: 2px solid #FF0000; color: #FF0000;}QToolTip{color:black;};"));
        break;
    case KeysStyle::Released:
        pbUseKeys->setStyleSheet(
            QStringLiteral("QPushButton{padding: 0x; border: 1px solid #FF0000;%1;}QToolTip{color:black;};")
                .arg(normalTimeStyle));
        break;
    }
}

void Player::takeKeyboard()
{
    KeyboardGrab::grab(twQueued);
    showKeysStyle(KeysStyle::Held);
    keyboardGrabbed = true;
}

void Player::releaseKeyboard(KeysStyle style)
{
    KeyboardGrab::release(twQueued);
    showKeysStyle(style);
    keyboardGrabbed = false;
}

// Unlocking lets the grab go, so the DJ can type in the lists; locking takes
// it at once, so the keys work from anywhere as the button then says.
void Player::setLockingEnabled(bool unlocked)
{
    // With the keys off or control suspended, a lock change must not grab; enableKeyControl(true)
    // takes the keyboard later.
    if (!keysEnabled || !keyControlActive)
        return;
    if (unlocked)
        releaseKeyboard(KeysStyle::Released);
    else
        takeKeyboard();
}

bool Player::isFocusInWatchedWidget() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    const QList<QWidget *> watched = watchedWidgets();
    // Children count too: focus in an editor inside a table is focus in that table.
    return std::any_of(watched.cbegin(), watched.cend(),
                       [focus](const QWidget *widget) { return widget == focus || widget->isAncestorOf(focus); });
}

// Renewing regardless would undo what the focus rule and the dialogs did: 10 s
// after the DJ clicked into the quick search, a typed "b" would stop the track.
void Player::renewKeyboardGrab()
{
    // With editEnabled off the grab returns wherever the focus is; with it on, only while the
    // focus is in a watched widget.
    if (keysEnabled && keyControlActive && !keyboardGrabbed && (!editEnabled || isFocusInWatchedWidget()))
        takeKeyboard();
}

// A handled key never reaches its widget; a shortcut elsewhere in the program
// does not take it either.
bool Player::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKeyEvent(static_cast<QKeyEvent *>(event));
    case QEvent::ShortcutOverride:
        // Accepting the override makes Qt send the key as an ordinary KeyPress instead of firing a
        // shortcut, and that press then reaches handleKeyEvent. Both use keyAction, so they agree
        // on which keys are taken.
        if (keysEnabled && keyAction(static_cast<QKeyEvent *>(event)->key())) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::FocusOut:
        // Moving between two watched widgets releases here and takes again at FocusIn. Returning
        // false lets the widget handle its own focus event.
        if (keysEnabled && editEnabled)
            releaseKeyboard(KeysStyle::Released);
        return false;
    case QEvent::FocusIn:
        if (keysEnabled && editEnabled)
            takeKeyboard();
        return false;
    default:
        if (event->type() == NTableWidget::restoreKeysEventType && watched == twQueued) {
            on_pbUseKeys_clicked(keysEnabled);
            twQueued->setFocus();
        }
        return false;
    }
}

Player::KeyAction Player::keyAction(int key)
{
    switch (key) {
    case Qt::Key_VolumeDown:
        return &Player::volumeDownKey;
    case Qt::Key_VolumeUp:
        return &Player::volumeUpKey;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        return &Player::on_pbNext_clicked;
    case Qt::Key_F5:
    case Qt::Key_Escape:
        return &Player::on_pbPlay_clicked;
    case Qt::Key_B:
        return &Player::on_pbStop_clicked;
    default:
        return nullptr;
    }
}

bool Player::handleKeyEvent(QKeyEvent *event)
{
    if (!keysEnabled)
        return false;
    const KeyAction action = keyAction(event->key());
    if (!action)
        return false;
    (this->*action)();
    flashPanel();
    return true;
}

void Player::volumeUpKey()
{
    stepVolume(volumeKeyStep);
}

void Player::volumeDownKey()
{
    stepVolume(-volumeKeyStep);
}

// The slider applies the volume through the knob.
void Player::stepVolume(double step)
{
    // Clamped before storing: from 0.9 a step up gives 1.0, not 1.1.
    currentSlot->volume = std::clamp(currentSlot->volume + step, 0.0, 1.0);
    volumeSlider->setValue(int(volumeSlider->maximum() * currentSlot->volume));
}

// A key during the flash leaves it as it is: saving the red would keep the
// panel red for good.
void Player::flashPanel()
{
    if (visWidget->backcolor() == QColor(Qt::red))
        return;
    savedPanelColor = visWidget->backcolor();
    visWidget->setBackcolor(Qt::red);
    flashTimer->start();
}

void Player::restoreBkgndColor()
{
    visWidget->setBackcolor(savedPanelColor);
}
