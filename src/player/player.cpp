#include "player.h"

#include "historytable.h"
#include "ntablewidget.h"
#include "nwidget.h"
#include "playtabline.h"
#include "qdropframe.h"

#include "app/globals.h"
#include "app/musicinfopayload.h"
#include "app/qnsettings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString separateWaitKey = QStringLiteral("main/separateWaitDuration");

// A table with its outside scroll bar on the right.
QWidget *withScrollBar(NTableWidget *table, QScrollBar *bar, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(bar);
    return box;
}

} // namespace

Player::Player(QWidget *parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Player1"));
    setWindowTitle(tr("Player"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto *content = new NWidget(this);
    content->setObjectName(QStringLiteral("dockWidgetArea"));
    content->setMinimumSize(400, 500);
    auto *splitter = new QSplitter(Qt::Vertical, content);
    splitter->setObjectName(QStringLiteral("splitter"));

    auto *upper = new QWidget(splitter);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    twDone = new HistoryTable(upper);
    twDone->setObjectName(QStringLiteral("twDone"));
    verticalScrollBar = new QScrollBar(Qt::Vertical, upper);
    verticalScrollBar->setObjectName(QStringLiteral("verticalScrollBar"));
    upperLayout->addWidget(withScrollBar(twDone, verticalScrollBar, upper));
    twPlay = new PlayTabLine(upper);
    twPlay->setObjectName(QStringLiteral("twPlay"));
    twPlay->setMaximumHeight(31);
    twPlay->horizontalHeader()->hide();
    upperLayout->addWidget(twPlay);

    twQueued = new NTableWidget(splitter);
    twQueued->setObjectName(QStringLiteral("twQueued"));
    twQueued->setMinimumHeight(90);
    verticalScrollBar_2 = new QScrollBar(Qt::Vertical, splitter);
    verticalScrollBar_2->setObjectName(QStringLiteral("verticalScrollBar_2"));
    splitter->addWidget(withScrollBar(twQueued, verticalScrollBar_2, splitter));

    for (NTableWidget *table : tables()) {
        setUpTableHeaders(table);
        table->setShowGrid(false);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // The strip of the control buttons; a drop on it, or on the panel below
    // the queue, appends to the queue.
    auto *ctrlFrame = new QDropFrame(content);
    ctrlFrame->setObjectName(QStringLiteral("ctrlFrame"));
    ctrlFrame->setFixedHeight(33);
    ctrlFrame->setDropTarget(twQueued);
    content->setDropTarget(twQueued);
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    layout->addWidget(ctrlFrame);
    setWidget(content);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QList<NTableWidget *> Player::tables() const
{
    return {twDone, twPlay, twQueued};
}

void Player::setUpTableHeaders(NTableWidget *table)
{
    for (const auto &[column, label] : NTableWidget::headerLabels())
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(label));
}

void Player::init()
{
    restoreSettings();
    twQueued->initTable(verticalScrollBar_2);
    twQueued->setAcceptDrops(true);
    twQueued->setNumberingMode(1);
    twQueued->applyRowHeight(-1);
    twQueued->pauseTenths = &pauseTenths;
    twQueued->keysEnabled = &keysEnabled;
    connect(twQueued, &QTableWidget::currentItemChanged, twQueued, &NTableWidget::itemChanged);

    twPlay->init();
    twDone->initTable(verticalScrollBar);
    twDone->setAcceptDrops(false);
    twDone->setNumberingMode(2);
    twDone->takeCopies = true;
    twDone->colouring = false;
    twDone->fillToHeight = true;
    twDone->applyRowHeight(-1);

    for (NTableWidget *table : tables())
        table->setColumnHidden(NTableWidget::SkipColumn, true);
    // Undo recording starts once the stored queue has loaded.
    twQueued->loadQueue();
    showPreListenIcons(preListenEnabled);
}

bool Player::enableKeyControl(bool on)
{
    keyControlActive = on;
    return keysEnabled;
}

void Player::restoreSettings()
{
    separateWaitDuration = appSettings->value(separateWaitKey, false).toBool();
}

void Player::saveSettings()
{
    appSettings->setValue(separateWaitKey, separateWaitDuration);
    twQueued->saveQueue();
}

void Player::queueFile(const QString &path)
{
    twQueued->appendTrack(NTableWidget::fileTrack(path));
}

void Player::recordPlayInDatabase(int trackId, int seconds)
{
    if (historyEnabled)
        twQueued->updatePlayCount(trackId, seconds, NTableWidget::noGain);
}

void Player::setLockingEnabled(bool on)
{
    Q_UNUSED(on);
}

void Player::setTablesFont(const QFont &font)
{
    setFont(font);
    for (NTableWidget *table : tables())
        table->setTableFont(font);
}

void Player::showPreListenIcons(bool on)
{
    for (NTableWidget *table : tables())
        table->showPreListenIcons(on);
}

void Player::updateButtonIcons()
{
    for (NTableWidget *table : tables())
        table->updateIconSize(-1);
}

void Player::setDropLineColor(const QColor &color)
{
    dropLineColorValue = color;
    twQueued->setDropLineColor(color);
}

void Player::connectTrashTarget(QWidget *view)
{
    Q_UNUSED(view);
}

void Player::queueTrack(const QByteArray &payload)
{
    const MusicInfoPayload tracks = MusicInfoPayload::fromBytes(payload);
    const int firstRow = twQueued->rowCount();
    twQueued->beginUndoGroup();
    for (const MusicInfoPayload::Entry &entry : tracks.entries)
        twQueued->appendTrack(entry.track);
    twQueued->addUndoEntry(UndoItem::OutsideDrop, firstRow, int(tracks.entries.size()));
    twQueued->saveQueue();
}

void Player::enableSpeedCtrl()
{
}

bool Player::isTrackQueued(int trackId) const
{
    return twPlay->containsId(trackId) || twQueued->containsId(trackId);
}
