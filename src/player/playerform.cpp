/*
 * Builds the widgets of the player dock in code and stores each in a form member, through which
 * the playback code reaches them. The form stacks three parts: the panel row with the mini
 * interface, a splitter with the large controls and the tables, and a strip of switches. setupUi
 * runs the set-up functions from the outside in, because the inner ones use frames made by the
 * outer ones as parents, and fills in the translated texts last. Apart from the drop picture of
 * the empty queue, nothing here reacts to events; the form only creates, sizes and places.
 */
#include "playerform.h"

#include "activeprogressbar.h"
#include "historytable.h"
#include "ntablewidget.h"
#include "nwidget.h"
#include "playtabline.h"
#include "qdropframe.h"
#include "viswidget.h"

#include "frame/droplabelshadow.h"
#include "frame/qpushbuttonshadow.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Looks the text up in the context "Player", which the Player class shares. The source text is the
// key: after a change to it the old translation no longer matches, and the source text itself is
// shown.
QString text(const char *source)
{
    return QCoreApplication::translate("Player", source);
}

// The parent owns the new widget and deletes it. The object name is what style sheets and lookups
// by name go by, so renaming a widget here can silently detach it from its style.
template<typename Widget>
Widget *make(QWidget *parent, const char *name)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Handing the parent to the constructor installs the row as that widget's layout, and a widget
// takes only one. Rows nested in another layout are therefore made without a parent instead.
// Callers that want margins set them afterwards, over the zeros given here.
QHBoxLayout *rowLayout(QWidget *parent, int spacing)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A checkable button that shows one picture off and another on.
QPushButton *switchButton(QWidget *parent, const char *name, const char *offImage, const char *onImage)
{
    auto *button = make<QPushButton>(parent, name);
    QIcon icon(QString::fromLatin1(offImage));
    // The On state ties the second picture to the checked button, so Qt swaps the pictures by
    // itself and no click handler has to.
    icon.addFile(QString::fromLatin1(onImage), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setFixedSize(23, 23);
    return button;
}

// Like a switch button, but of the shadow type, since the player points at the compressor button
// of either interface through one member of that type.
QPushButtonShadow *compressorButton(QWidget *parent, const char *name)
{
    auto *button = make<QPushButtonShadow>(parent, name);
    QIcon icon(QStringLiteral(":/images/squeezeOff.png"));
    icon.addFile(QStringLiteral(":/images/squeezeOn.png"), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setFixedSize(23, 23);
    return button;
}

QPushButtonShadow *transportButton(QWidget *parent, const char *name, int smallest, int largest, int height)
{
    auto *button = make<QPushButtonShadow>(parent, name);
    // Equal minimum and maximum heights fix the height, while the width may grow from smallest to
    // largest as the layout hands out space.
    button->setMinimumSize(smallest, height);
    button->setMaximumSize(largest, height);
    return button;
}

QSpinBox *gainBox(QWidget *parent, const char *name, int lowest, int highest)
{
    auto *box = make<QSpinBox>(parent, name);
    box->setRange(lowest, highest);
    // The box starts disabled, and nothing in the form enables it.
    box->setEnabled(false);
    return box;
}

QLabel *timeLabel(QWidget *parent, const char *name, int width)
{
    auto *label = make<QLabel>(parent, name);
    // A fixed width keeps the neighbours from shifting while the digits of the time change.
    label->setFixedWidth(width);
    label->setMaximumHeight(23);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

QFrame *panelFrame(QWidget *parent, const char *name, QFrame::Shadow shadow)
{
    auto *frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(shadow);
    return frame;
}

// For parents without a layout: the rectangle is in the parent's coordinates and stays as given,
// whatever the font or the size of the parent.
template<typename Widget>
Widget *placed(QWidget *parent, const char *name, QRect geometry)
{
    auto *widget = make<Widget>(parent, name);
    widget->setGeometry(geometry);
    return widget;
}

// A table with its outside scroll bar on the right.
QWidget *withScrollBar(QWidget *table, QScrollBar *bar, QWidget *parent)
{
    // Adding the table and the bar to the layout makes the box their new parent, so the parent
    // they were created with only holds them until then. The bar is merely placed here; it is not
    // yet linked to the table's scrolling.
    auto *box = new QWidget(parent);
    QHBoxLayout *layout = rowLayout(box, 0);
    layout->addWidget(table);
    layout->addWidget(bar);
    return box;
}

// The table takes ownership of the items. It must already have its columns: a label for a column
// outside the table is not shown.
void setHeaderLabels(NTableWidget *table)
{
    for (const auto &[column, label] : NTableWidget::headerLabels())
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(label));
}

// The picture invites the first drop; behind rows it would show through
// their backgrounds.
void showDropPictureWhileEmpty(QTableWidget *queue)
{
    // The sheet selects by object name, so the picture depends on the queue being called twQueued.
    // It replaces the table's whole own sheet; anything else set there would be lost at the next
    // change between empty and filled.
    const auto showOrHide = [queue] {
        const QString sheet = queue->rowCount() == 0
                                  ? QStringLiteral("NTableWidget#twQueued {border-image: url(:/images/drophere.png);}")
                                  : QString();
        // Setting a sheet restyles the table even when the text is the same. With this check, five
        // tracks added one by one to an empty queue cause one restyle, not five.
        if (queue->styleSheet() != sheet)
            queue->setStyleSheet(sheet);
    };
    // Only rows coming and going count: the model resets also while the
    // table is destroyed, and clearing keeps the rows. Queued: a new sheet
    // resizes the table, which lays its rows out by adding one and taking
    // it away again.
    const QAbstractItemModel *rows = queue->model();
    // The call runs later and counts the rows anew, so a row removed and another added in one go
    // leave the picture off. With the queue as context object, the connection and its pending
    // calls end with the table.
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, queue, showOrHide, Qt::QueuedConnection);
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, queue, showOrHide, Qt::QueuedConnection);
    // The queue starts without a row signal, so its first state has to be set by hand.
    showOrHide();
}

} // namespace

// To be called once per form. The three set-up functions come before the column is filled, as they
// create the frames that go into it.
void PlayerForm::setupUi(QDockWidget *dock)
{
    dockWidgetArea = make<NWidget>(dock, "dockWidgetArea");
    dockWidgetArea->setMinimumWidth(400);
    auto *column = new QVBoxLayout(dockWidgetArea);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    setupPanelRow(dockWidgetArea);
    setupSplitter(dockWidgetArea);
    setupStrip(dockWidgetArea);
    column->addWidget(visFrame);
    // Only the splitter has a stretch factor, so extra height goes to the tables, not to the panel
    // row or the strip.
    column->addWidget(splitter, 1);
    column->addWidget(ctrlFrame);
    dock->setWidget(dockWidgetArea);
    // Must stay last: it uses widgets from all three parts without checking for null.
    retranslateUi(dock);
}

void PlayerForm::setupPanelRow(QWidget *parent)
{
    visFrame = panelFrame(parent, "visFrame", QFrame::Sunken);
    QHBoxLayout *row = rowLayout(visFrame, 2);
    visWidget = new VisWidget(visFrame);
    // This name differs from the member's; style sheets and lookups by name have to use "widget".
    visWidget->setObjectName(QStringLiteral("widget"));
    visWidget->setMinimumSize(178, 80);
    // Without OpenGL the panel stays out of the form (it keeps stepping).
    if (visWidget->parentWidget())
        row->addWidget(visWidget, 1);
    setupMiniColumn();
    row->addWidget(playcontrolframe2);
}

// The controls of the mini interface, in three rows: times and progress, gain and volume, buttons.
// Needs visFrame as parent.
void PlayerForm::setupMiniColumn()
{
    playcontrolframe2 = panelFrame(visFrame, "playcontrolframe2", QFrame::Raised);
    auto *rows = new QVBoxLayout(playcontrolframe2);
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(3);

    // The row has no owner until addLayout at the end of the function. Its widgets are created as
    // children of the frame, so they need no new parent then.
    auto *timeRow = new QHBoxLayout;
    lbPlayTime2 = timeLabel(playcontrolframe2, "lbPlayTime2", 55);
    progressBar = make<ActiveProgressBar>(playcontrolframe2, "progressBar");
    progressBar->setMaximumHeight(18);
    // The bar counts in thousandths of its length, independent of the track's duration: a quarter
    // is 250.
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    lbRemTime2 = timeLabel(playcontrolframe2, "lbRemTime2", 55);
    timeRow->addWidget(lbPlayTime2);
    timeRow->addWidget(progressBar);
    timeRow->addWidget(lbRemTime2);

    auto *volumeRow = new QHBoxLayout;
    sBGain2 = gainBox(playcontrolframe2, "sBGain2", -12, 12);
    sBGain2->setMinimumSize(50, 24);
    sBGain2->setMaximumHeight(50);
    // No range is set here, so QSlider's default of 0 to 99 holds until other code sets one.
    volumeSlider = make<QSlider>(playcontrolframe2, "volumeSlider");
    volumeSlider->setOrientation(Qt::Horizontal);
    volumeSlider->setMinimumSize(121, 26);
    volumeRow->addWidget(sBGain2);
    volumeRow->addWidget(volumeSlider);

    auto *buttonRow = new QHBoxLayout;
    pbCont2 = make<QPushButton>(playcontrolframe2, "pbCont2");
    pbCont2->setCheckable(true);
    pbCont2->setFixedHeight(23);
    pbCompressor_2 = compressorButton(playcontrolframe2, "pbCompressor_2");
    pbStop2 = transportButton(playcontrolframe2, "pbStop2", 35, 95, 23);
    pbNext2 = transportButton(playcontrolframe2, "pbNext2", 35, 95, 23);
    pbPlay2 = transportButton(playcontrolframe2, "pbPlay2", 35, 95, 23);
    buttonRow->addWidget(pbCont2);
    buttonRow->addWidget(pbCompressor_2);
    // The stretch keeps the mode switches on the left and pushes Stop, Next and Play to the right
    // edge.
    buttonRow->addStretch();
    for (QPushButton *button : {pbStop2, pbNext2, pbPlay2})
        buttonRow->addWidget(button);

    rows->addLayout(timeRow);
    rows->addLayout(volumeRow);
    rows->addLayout(buttonRow);
}

// Also creates the tables, since they are spread over both halves. setupTables needs the splitter
// to exist, and the frames and tables must exist before they are added to the column.
void PlayerForm::setupSplitter(QWidget *parent)
{
    splitter = make<QSplitter>(parent, "splitter");
    splitter->setOrientation(Qt::Vertical);
    auto *upper = new QWidget(splitter);
    auto *upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(0, 0, 0, 0);
    upperColumn->setSpacing(2);
    setupControlFrame(upper);
    upperColumn->addWidget(playControlFrame);
    setupTables(upper);
    // The history takes the spare height of the upper half; the control frame and the play line do
    // not stretch.
    upperColumn->addWidget(withScrollBar(twDone, verticalScrollBar, upper), 1);
    upperColumn->addWidget(twPlay);
    splitter->addWidget(upper);
    // The queue and its bar were created directly in the splitter, which takes each child in at
    // once. Moving them into the box takes them out again, so the splitter ends with two parts:
    // the upper half and this box.
    splitter->addWidget(withScrollBar(twQueued, verticalScrollBar_2, splitter));
}

void PlayerForm::setupControlFrame(QWidget *parent)
{
    playControlFrame = panelFrame(parent, "playControlFrame", QFrame::Sunken);
    // The height has to hold the pause control, whose children do not move: pbMinus ends at 65 +
    // 20 = 85, and the margins of 2 above and below leave at most 92 of the 96.
    playControlFrame->setFixedHeight(96);
    QHBoxLayout *row = rowLayout(playControlFrame, 4);
    row->setContentsMargins(2, 2, 4, 2);
    setupSpinFrame();
    row->addWidget(spinFrame);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    auto *captions = new QHBoxLayout;
    label_5 = make<QLabel>(playControlFrame, "label_5");
    label_6 = make<QLabel>(playControlFrame, "label_6");
    label_6->setAlignment(Qt::AlignCenter);
    label_7 = make<QLabel>(playControlFrame, "label_7");
    label_7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captions->addWidget(label_5);
    captions->addStretch();
    captions->addWidget(label_6);
    captions->addStretch();
    captions->addWidget(label_7);

    auto *times = new QHBoxLayout;
    lbPlayTime = timeLabel(playControlFrame, "lbPlayTime", 60);
    hsBalance = make<QSlider>(playControlFrame, "hsBalance");
    hsBalance->setOrientation(Qt::Horizontal);
    // The player divides this value by 200, so the ends stand for -0.5 and 0.5 and 0 is the
    // centre. A change of the range changes the reach of the balance too.
    hsBalance->setRange(-100, 100);
    hsBalance->setPageStep(10);
    hsBalance->setValue(0);
    hsBalance->setMinimumWidth(90);
    hsBalance->setMaximumWidth(100);
    lbRemTime = timeLabel(playControlFrame, "lbRemTime", 60);
    times->addWidget(lbPlayTime);
    times->addStretch();
    times->addWidget(hsBalance);
    times->addStretch();
    times->addWidget(lbRemTime);

    auto *middleRow = new QHBoxLayout;
    pbMiddle = make<QPushButton>(playControlFrame, "pbMiddle");
    pbMiddle->setFixedSize(14, 16);
    pbMiddle->setFlat(true);
    // The icon is as large as the button, so the sheet below removes border and padding to leave
    // it the whole area.
    pbMiddle->setIconSize(QSize(14, 16));
    pbMiddle->setStyleSheet(
        QStringLiteral("background-color: rgba(255, 255, 255,1);\nborder: none;\npadding: 0px;\nmargin: 0px;"));
    // Equal stretches centre the button. The time labels above are equally wide, so it sits right
    // under the middle of the balance slider.
    middleRow->addStretch();
    middleRow->addWidget(pbMiddle);
    middleRow->addStretch();

    auto *buttons = new QHBoxLayout;
    pbCompressor = compressorButton(playControlFrame, "pbCompressor");
    // This range is wider than that of the mini box, and QSpinBox clamps what it is given: a gain
    // of 20 dB shows as 20 here, but as 12 there.
    sBGain = gainBox(playControlFrame, "sBGain", -20, 30);
    sBGain->setFixedWidth(50);
    sBGain->setMinimumHeight(24);
    pbStop = transportButton(playControlFrame, "pbStop", 78, 200, 26);
    pbNext = transportButton(playControlFrame, "pbNext", 78, 200, 26);
    pbPlay = transportButton(playControlFrame, "pbPlay", 78, 200, 26);
    buttons->addWidget(pbCompressor);
    buttons->addWidget(sBGain);
    for (QPushButton *button : {pbStop, pbNext, pbPlay})
        buttons->addWidget(button);

    right->addLayout(captions);
    right->addLayout(times);
    right->addLayout(middleRow);
    right->addLayout(buttons);
    row->addLayout(right, 1);
}

// The pause control: its children sit at fixed places.
void PlayerForm::setupSpinFrame()
{
    spinFrame = make<QFrame>(playControlFrame, "spinFrame");
    // The width covers the children placed furthest right: pbCont ends at 5 + 61 = 66, the two
    // sign buttons at 45 + 20 = 65.
    spinFrame->setMinimumSize(73, 54);
    pbCont = placed<QPushButton>(spinFrame, "pbCont", QRect(5, 5, 61, 23));
    pbCont->setCheckable(true);
    // Wider than the 29 pixels of old: "Pause" must fit in larger fonts.
    label = placed<QLabel>(spinFrame, "label", QRect(6, 42, 38, 16));
    lbWait = placed<QLabel>(spinFrame, "lbWait", QRect(12, 59, 27, 16));
    // The "Pause" label ends at 6 + 38 = 44, just left of the sign buttons at 45; widening it
    // means moving them.
    pbPlus = placed<QPushButton>(spinFrame, "pbPlus", QRect(45, 42, 20, 20));
    pbMinus = placed<QPushButton>(spinFrame, "pbMinus", QRect(45, 65, 20, 20));
    // The styles' padding would leave no room for the sign in 20 pixels.
    for (QPushButton *sign : {pbPlus, pbMinus})
        sign->setStyleSheet(QStringLiteral("padding: 0px;"));
    lb_marker = placed<QLabel>(spinFrame, "lb_marker", QRect(8, 74, 10, 10));
    lb_marker2 = placed<QLabel>(spinFrame, "lb_marker2", QRect(20, 74, 10, 10));
}

// The history and the play line start as children of the upper half, the queue as a child of the
// splitter. Besides the settings of each table, the loop at the end applies what all three share.
void PlayerForm::setupTables(QWidget *upper)
{
    twDone = make<HistoryTable>(upper, "twDone");
    QFont historyFont = twDone->font();
    // Only the point size is set on the copy, so the family still follows the parent widget or the
    // application.
    historyFont.setPointSize(9);
    twDone->setFont(historyFont);
    twDone->setDragEnabled(true);
    // Tracks can be dragged out of the history, but it accepts no drops.
    twDone->setDragDropMode(QAbstractItemView::DragOnly);
    twDone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar = make<QScrollBar>(upper, "verticalScrollBar");
    verticalScrollBar->setOrientation(Qt::Vertical);

    twPlay = make<PlayTabLine>(upper, "twPlay");
    // Room for a single row, with the header hidden below.
    twPlay->setMaximumHeight(31);
    QFont lineFont = twPlay->font();
    lineFont.setPointSize(10);
    lineFont.setBold(true);
    twPlay->setFont(lineFont);
    twPlay->setWordWrap(false);
    // The hidden header still holds the widths and the order of the columns, so the line can be
    // kept aligned with the other tables.
    twPlay->horizontalHeader()->hide();
    twPlay->horizontalHeader()->setStretchLastSection(true);
    twPlay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    twQueued = make<NTableWidget>(splitter, "twQueued");
    twQueued->setMinimumHeight(90);
    twQueued->setDragDropMode(QAbstractItemView::DragDrop);
    twQueued->setAlternatingRowColors(true);
    twQueued->setSelectionMode(QAbstractItemView::ExtendedSelection);
    twQueued->setSelectionBehavior(QAbstractItemView::SelectRows);
    twQueued->horizontalHeader()->setStretchLastSection(true);
    showDropPictureWhileEmpty(twQueued);
    verticalScrollBar_2 = make<QScrollBar>(splitter, "verticalScrollBar_2");
    verticalScrollBar_2->setOrientation(Qt::Vertical);

    // The list needs one element type, hence the casts of the two derived tables.
    for (NTableWidget *table : {static_cast<NTableWidget *>(twDone), static_cast<NTableWidget *>(twPlay), twQueued}) {
        // A right click then only emits customContextMenuRequested, for which the player has a
        // slot per table.
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        setHeaderLabels(table);
        table->setShowGrid(false);
        // The history and the queue have their bars outside, beside the table; the play line needs
        // none for its one row.
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void PlayerForm::setupStrip(QWidget *parent)
{
    ctrlFrame = make<QDropFrame>(parent, "ctrlFrame");
    ctrlFrame->setFixedHeight(33);
    QHBoxLayout *row = rowLayout(ctrlFrame, 3);
    row->setContentsMargins(2, 2, 2, 2);
    // This stretch and the one after the Undo button share the free width equally, so trash and
    // Undo stand midway between the left edge and the controls on the right.
    row->addStretch();
    lTrash = make<DropLabelShadow>(ctrlFrame, "lTrash");
    lTrash->setFixedSize(23, 23);
    lTrash->setPixmap(QPixmap(QStringLiteral(":/images/trash_empty.png")));
    // Fits the picture to the label, whatever size the image file has.
    lTrash->setScaledContents(true);
    pbUndo = make<QPushButton>(ctrlFrame, "pbUndo");
    pbUndo->setIcon(QIcon(QStringLiteral(":/images/undo_24.png")));
    pbUndo->setMinimumSize(23, 23);
    // At the start there is nothing to undo.
    pbUndo->setEnabled(false);
    hsSpeedCtrl = make<QSlider>(ctrlFrame, "hsSpeedCtrl");
    hsSpeedCtrl->setOrientation(Qt::Horizontal);
    hsSpeedCtrl->setFixedWidth(80);
    hsSpeedCtrl->setRange(0, 100);
    // The slider starts in the middle, with 50 steps either way.
    hsSpeedCtrl->setValue(50);
    dsbWait = make<QDoubleSpinBox>(ctrlFrame, "dsbWait");
    // "Pause: 2.5s" whole, also in the wider texts of other languages.
    dsbWait->setFixedSize(124, 23);
    // One decimal matches the player's pause, which counts tenths of a second: 2.5 s is 25 ticks,
    // and the upper limit of 5.0 s is its longest pause of 50. Both limits have to change
    // together.
    dsbWait->setDecimals(1);
    dsbWait->setRange(0.0, 5.0);
    dsbWait->setSingleStep(0.5);
    pbUseKeys = make<QPushButton>(ctrlFrame, "pbUseKeys");
    pbUseKeys->setFixedSize(23, 23);
    pbUseKeys->setCheckable(true);
    pbBlend = switchButton(ctrlFrame, "pbBlend", ":/images/hard.png", ":/images/blend.png");
    pbMini = switchButton(ctrlFrame, "pbMini", ":/images/arrow24grey.png", ":/images/arrow32grey.png");
    for (QPushButton *button : {pbBlend, pbMini})
        button->setStyleSheet(QStringLiteral("border: 0px solid"));
    pbExit = make<QPushButton>(ctrlFrame, "pbExit");
    pbExit->setIcon(QIcon(QStringLiteral(":/images/application-exit-4.png")));
    pbExit->setFixedSize(23, 23);
    pbExit->setFlat(true);
    pbFullScr = switchButton(ctrlFrame, "pbFullScr", ":/images/fullscreen_g.png", ":/images/fullscreen_exit.png");
    pbSettings = make<QPushButton>(ctrlFrame, "pbSettings");
    pbSettings->setIcon(QIcon(QStringLiteral(":/images/cog.png")));
    pbSettings->setMaximumSize(23, 23);
    pbSettings->setFlat(true);

    row->addWidget(lTrash);
    row->addWidget(pbUndo);
    row->addStretch();
    // The widgets have different types, so the list's type is spelled out. Its order is the order
    // on the strip, from left to right.
    for (QWidget *widget : std::initializer_list<QWidget *>{hsSpeedCtrl, dsbWait, pbUseKeys, pbBlend, pbMini, pbExit,
                                                            pbFullScr, pbSettings})
        row->addWidget(widget);
}

// Sets texts only and creates nothing, so it can run again after a change of language. The tables'
// header labels are not renewed here; they are set once, in setupTables.
void PlayerForm::retranslateUi(QDockWidget *dock)
{
    dock->setWindowTitle(text("Player"));
    lbPlayTime2->setToolTip(text("Display the elapsed time of the current track. "));
    lbRemTime2->setToolTip(text("Display the remaining time of the current track."));
    // The large interface copies its tool tips from the mini one, so the lines for the mini labels
    // must come first.
    lbPlayTime->setToolTip(lbPlayTime2->toolTip());
    lbRemTime->setToolTip(lbRemTime2->toolTip());
    sBGain2->setSuffix(text("dB"));
    sBGain->setSuffix(text("dB"));
    pbCont2->setToolTip(text("Switch between continous and single play mode"));
    pbCont->setToolTip(pbCont2->toolTip());
    label->setText(text("Pause"));
    lbWait->setToolTip(text("The space between two tracks in seconds"));
    pbPlus->setText(QStringLiteral("+"));
    pbPlus->setToolTip(text("Increase the wait time between tracks"));
    pbMinus->setText(QStringLiteral("-"));
    pbMinus->setToolTip(text("Decrease the wait time between tracks"));
    // The spaces set the caption in from the edge and belong to the translation key, so a
    // translation has to bring its own.
    label_5->setText(text("   Played"));
    label_6->setText(text("Balance"));
    label_7->setText(text("Remaining  "));
    pbMiddle->setToolTip(text("Set the balance slider into the middle"));
    pbStop->setToolTip(text("Stop playing but does not remove from the queue"));
    pbNext->setToolTip(text("Start the next track from the queue."));
    pbPlay->setToolTip(text("start playing the loaded track or if empty the next from te queue"));
    // Only the large transport buttons get words here; those of the mini interface stay without
    // text.
    pbPlay->setText(text("Play"));
    pbStop->setText(text("Stop"));
    pbNext->setText(text("Next"));
    lTrash->setToolTip(text("Drag here tracks to remove from the queue."));
    pbUndo->setToolTip(text("<p>Undo last Add/Del action</p>"));
    hsSpeedCtrl->setToolTip(text("Speed Adjustment"));
    // Prefix and suffix are drawn inside the box and use up part of its fixed width, so a longer
    // translation leaves less room for the number.
    dsbWait->setPrefix(text("Pause: "));
    dsbWait->setSuffix(text("s"));
    pbUseKeys->setText(text(" KB"));
    pbUseKeys->setToolTip(text("Enable/Disable keyboard input for the main player "));
    pbBlend->setToolTip(text("Blend tracks when click Next."));
    pbMini->setToolTip(text("Switches between large and small player interface."));
    pbExit->setToolTip(text("Close the application"));
    pbFullScr->setToolTip(text("Switch to the frameless window mode."));
    pbSettings->setToolTip(text("Opens the configuration dialog for audio and display"));
}
