#pragma once

#include "browser/cortinabutton.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QColor>
#include <QDockWidget>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <memory>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class CortinaDlg;
}

// The cortina panel: a column of buttons, each bound to a short separating
// track that the DJ queues or pre-listens between sets, and a "Stop Here"
// button above them. In edit mode the DJ fills, renames and removes buttons;
// Apply stores them in table "cortinas".
//
// GUI thread only. The panel talks to the player and the pre-listen player
// through its signals alone; the pre-listen player answers through
// notifyStatus.
class CortinaDlg : public QDockWidget
{
    Q_OBJECT

public:
    explicit CortinaDlg(QWidget *parent);
    ~CortinaDlg() override;

    // Run once the dock is in the window.
    void init();
    // Writes "<object name>/geometry"; the panel does not read it back.
    void saveGeometry();

    // Every cortina button in display order, the form's first one first.
    QList<CortinaButton *> buttons() const;
    CortinaButton *stopHereButton() const;
    QLineEdit *nameEditor() const { return nameEdit; }
    CortinaButton *listening() const { return listeningButton; }
    bool isRemoveMode() const { return removeMode; }
    bool isRenameArmed() const { return renameArmed; }

public slots:
    // The navigator's lock changed.
    void editModeChanged(bool on);
    // File paths in the library changed: the buttons take the stored rows again.
    void reloadButtons();
    void leTextChanged(const QString &text);
    void editFinished();
    void styleSheetLoaded(const QColor &decorationColor);
    void buttonClicked(QAbstractButton *button);
    void on_pBListen_clicked(bool on);
    void on_pBEdit_clicked();
    void on_pBRem_clicked();
    void on_pBAdd_clicked();
    void on_pBApply_clicked();
    void on_pBCancel_clicked();
    void fileOnButtonDropped(CortinaButton *button);
    void notifyStatus(int status);
    void sbGain_changed(int value);
    void on_pbStopHere_clicked();

signals:
    void signal_queueTrack(const QByteArray &payload);
    void signal_playInvisible(const QString &path, QWidget *requester);
    void signal_hideAndStop();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void loadButtons();
    // False when a statement failed; the table then keeps what it held.
    bool saveButtons();
    CortinaButton *addButton();
    CortinaButton *createButton();
    bool removeButton(CortinaButton *button);
    // Takes the button out of the column; it goes once its click is over.
    bool dropButton(CortinaButton *button);
    void emptyButton(CortinaButton *button);
    void stopListeningTo(CortinaButton *button);
    void queueCortina(CortinaButton *button);
    void layoutButtons();
    void clearIcons(CortinaButton *except = nullptr);
    void showRemoveButtonAsMinus();
    // Binds buttons that hold a file outside the library to its track,
    // importing the files the library does not know yet.
    void bindOutsideFiles();
    void scheduleBindOutsideFiles();
    bool bindToLibrary(CortinaButton *button);

    const std::unique_ptr<Ui::CortinaDlg> ui;
    QButtonGroup buttonGroup;
    QPointer<CortinaButton> renameTarget;
    QPointer<CortinaButton> listeningButton;
    bool removeMode = false;
    bool renameArmed = false;
    bool bindScheduled = false;
    QIcon editIcon;
    QColor savedGlowColor;
    QLineEdit *nameEdit = nullptr;
};
