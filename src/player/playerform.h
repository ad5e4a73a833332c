#pragma once

class ActiveProgressBar;
class DropLabelShadow;
class HistoryTable;
class NTableWidget;
class NWidget;
class PlayTabLine;
class QDockWidget;
class QDoubleSpinBox;
class QDropFrame;
class QFrame;
class QLabel;
class QPushButton;
class QPushButtonShadow;
class QScrollBar;
class QSlider;
class QSpinBox;
class QSplitter;
class QWidget;
class VisWidget;

// The widgets of the player dock, made as a designer form makes them: the
// dock inherits the form, so its code names every widget directly, and the
// widgets carry the object names through which the buttons reach their
// slots. From top to bottom: the instrument panel with the mini interface's
// control column beside it, the splitter (the large control frame, the
// history and the play line above the queue), and the strip of the mode
// buttons. Texts belong to the "Player" context.
class PlayerForm
{
public:
    void setupUi(QDockWidget *dock);
    void retranslateUi(QDockWidget *dock);

    NWidget *dockWidgetArea = nullptr;
    QFrame *visFrame = nullptr;
    // The form's "widget": the instrument panel.
    VisWidget *visWidget = nullptr;
    QFrame *playcontrolframe2 = nullptr;
    QLabel *lbPlayTime2 = nullptr;
    ActiveProgressBar *progressBar = nullptr;
    QLabel *lbRemTime2 = nullptr;
    QSpinBox *sBGain2 = nullptr;
    QSlider *volumeSlider = nullptr;
    QPushButton *pbCont2 = nullptr;
    QPushButtonShadow *pbCompressor_2 = nullptr;
    QPushButtonShadow *pbStop2 = nullptr;
    QPushButtonShadow *pbNext2 = nullptr;
    QPushButtonShadow *pbPlay2 = nullptr;

    QSplitter *splitter = nullptr;
    QFrame *playControlFrame = nullptr;
    QFrame *spinFrame = nullptr;
    QPushButton *pbCont = nullptr;
    QLabel *label = nullptr;
    QLabel *lbWait = nullptr;
    QPushButton *pbPlus = nullptr;
    QPushButton *pbMinus = nullptr;
    QLabel *lb_marker = nullptr;
    QLabel *lb_marker2 = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *lbPlayTime = nullptr;
    QLabel *lbRemTime = nullptr;
    QSlider *hsBalance = nullptr;
    QPushButton *pbMiddle = nullptr;
    QPushButtonShadow *pbCompressor = nullptr;
    QSpinBox *sBGain = nullptr;
    QPushButtonShadow *pbStop = nullptr;
    QPushButtonShadow *pbNext = nullptr;
    QPushButtonShadow *pbPlay = nullptr;

    // The history above the play line above the queue.
    HistoryTable *twDone = nullptr;
    QScrollBar *verticalScrollBar = nullptr;
    PlayTabLine *twPlay = nullptr;
    NTableWidget *twQueued = nullptr;
    QScrollBar *verticalScrollBar_2 = nullptr;

    QDropFrame *ctrlFrame = nullptr;
    DropLabelShadow *lTrash = nullptr;
    QPushButton *pbUndo = nullptr;
    QSlider *hsSpeedCtrl = nullptr;
    QDoubleSpinBox *dsbWait = nullptr;
    QPushButton *pbUseKeys = nullptr;
    QPushButton *pbBlend = nullptr;
    QPushButton *pbMini = nullptr;
    QPushButton *pbExit = nullptr;
    QPushButton *pbFullScr = nullptr;
    QPushButton *pbSettings = nullptr;

private:
    void setupPanelRow(QWidget *parent);
    void setupMiniColumn();
    void setupSplitter(QWidget *parent);
    void setupControlFrame(QWidget *parent);
    void setupSpinFrame();
    void setupTables(QWidget *upper);
    void setupStrip(QWidget *parent);
};
