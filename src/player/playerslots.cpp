// The player's slots: what goes into the play line and the queue, preloading and prescanning the next track.

#include "player.h"

#include "viswidget.h"
#include "historytable.h"
#include "playtabline.h"
#include "preloadthread.h"

#include "frame/globals.h"
#include "frame/musicinfopayload.h"
#include "library/importer.h"

#include <QDoubleSpinBox>

#include <algorithm>
#include <climits>

namespace {

constexpr quint32 playedThresholdTicks = 150;

} // namespace

// A queue of tracks whose files are missing waits for them: the file starts
// as in an empty player.
void Player::queueFile(const QString &path)
{
    const bool wasEmpty = twPlay->isEmpty() && twQueued->firstPlayableRow() < 0;
    twQueued->appendTrack(NTableWidget::fileTrack(path));
    twQueued->saveQueue();
    // Queued, not called: before the event loop runs, the panel may never
    // get its drawing set up (a dock hidden at the last close), and nothing
    // may wait for it.
    if (wasEmpty)
        QMetaObject::invokeMethod(this, &Player::startQueuedFile, Qt::QueuedConnection);
}

// Meanwhile the DJ may have started something else: that is left alone.
void Player::startQueuedFile()
{
    if (currentSlot->hasSound() || !twPlay->isEmpty())
        return;
    startLineOrNext();
}

void Player::requeueHistoryRows(const QList<int> &rows)
{
    for (const int row : rows) {
        if (row < 0 || row >= twDone->rowCount() || twDone->isRowEmpty(row))
            continue;
        twDone->stopPreListenAtRow(row);
        QList<QTableWidgetItem *> items;
        if (twDone->copyRowItems(row, items) == 0)
            continue;
        const int end = twQueued->rowCount();
        twQueued->insertRowItems(end, items);
        twQueued->shiftUndoRowsFrom(end);
    }
    twQueued->renumberRows();
    twQueued->saveQueue();
}

// The gain stored with a play is the track's own, never one that the
// compressor's base gain has raised: that would grow with every play.
void Player::recordPlayInDatabase(int trackId, int seconds)
{
    if (historyEnabled)
        twQueued->updatePlayCount(trackId, seconds, storeAgc ? currentSlot->gainDb : NTableWidget::noGain);
}

// A damaged payload gives its complete records, a foreign one none.
void Player::queueTrack(const QByteArray &payload)
{
    const MusicInfoPayload tracks = MusicInfoPayload::fromBytes(payload);
    if (tracks.entries.isEmpty())
        return;
    qsizetype next = 0;
    if (twPlay->isEmpty() && twQueued->isEmpty()) {
        const TrackItem &first = tracks.entries.first().track;
        // The cortina's "Stop here" has nothing to stop in an empty player.
        if (first.trackId == NTableWidget::StopMarkerId && cortinaSource && tracks.source() == cortinaSource)
            return;
        putIntoEmptyLine(first);
        next = 1;
    }
    twQueued->beginUndoGroup();
    for (qsizetype i = next; i < tracks.entries.size(); ++i)
        twQueued->appendTrack(tracks.entries[i].track);
    if (tracks.entries.size() > 1)
        twQueued->addUndoEntry(UndoItem::OutsideDrop, twQueued->rowCount(), int(tracks.entries.size()));
    else
        twQueued->endUndoGroup();
    twQueued->saveQueue();
    if (tracks.entries.last().track.startOffset > 0)
        revealSkipColumn();
    emit twQueued->signal_queueChanged();
}

// Tracks dropped into an empty player: the first waits in the line for Play,
// as with tracks queued there; a stop marker stays in the queue.
void Player::lineUpFirstQueued()
{
    if (!twPlay->isEmpty() || currentSlot->hasSound() || twQueued->isEmpty())
        return;
    TrackItem first;
    twQueued->trackItemAt(0, first);
    if (first.filePath.isEmpty())
        return;
    twQueued->stopPreListenAtRow(0);
    qDeleteAll(twQueued->takeRow(0));
    twQueued->shiftUndoRows();
    twQueued->renumberRows();
    putIntoEmptyLine(first);
    twQueued->saveQueue();
}

void Player::putIntoEmptyLine(const TrackItem &track)
{
    twPlay->appendTrack(track);
    takeLineTrackIntoSlot();
}

// A track that reached the line by a drop. The queue's hand-over, which
// takes a row through putNextTrack, has made the slot the track's already.
void Player::prescanCurrentTrack()
{
    if (!twPlay->isEmpty())
        takeLineTrackIntoSlot();
}

// The track waits in the line, not started; its sound opens at Play. The
// slot forgets the track before it (its lead-in, tail, gains, id and
// waveform are not this one's) and the new one is scanned at once, so Play
// starts it where its own sound begins and a gain edit reaches its own row.
void Player::takeLineTrackIntoSlot()
{
    forgetOpen();
    currentSlot->reset();
    currentSlot->path = twPlay->filePathAt(0);
    currentSlot->isVideo = pathContainsMp4(currentSlot->path);
    currentSlot->id = twPlay->trackIdAt(0);
    publishPlayingFiles();
    scanStarted = false;
    takeLineGain();
    prescanSlot();
}

bool Player::isTrackQueued(int trackId) const
{
    return twPlay->containsId(trackId) || twQueued->containsId(trackId);
}

void Player::preloadNext()
{
    const QString next = twQueued->filePathAt(0);
    if (next.isEmpty() || !engine || (spareSlot->hasSound() && spareSlot->path == next))
        return;
    if (preloadThread && preloadThread->isBusy())
        return;
    makePreloadThread();
    spareSlot->reset();
    spareSlot->path = next;
    spareSlot->id = twQueued->trackIdAt(0);
    preloadPath = next;
    if (preloadThread->preload(engine, next, ++preloadRequest, !speedControlEnabled))
        setMarker1(1);
    publishPlayingFiles();
}

// Whatever the preload thread does now is not wanted any more: its scan
// stops early and its result is dropped.
void Player::forgetPreload()
{
    ++preloadRequest;
    lineScanRequest = 0;
    lineScanWaits = false;
    if (preloadThread)
        preloadThread->cancel();
}

void Player::makePreloadThread()
{
    if (preloadThread)
        return;
    preloadThread = new PreloadThread(this);
    connect(preloadThread, &PreloadThread::signal_preloaded, this, &Player::preloaded);
    connect(preloadThread, &QThread::finished, this, &Player::prescanAfterPreload);
}

// The track waits in the line for Play, which then finds where its sound
// begins. The scan runs on the preload thread, as the queue was empty; a
// preload still running there is for a queue that is gone: it is ended, and
// the scan starts once it has (the window does not wait for it).
void Player::prescanSlot()
{
    if (currentSlot->isVideo || currentSlot->path.isEmpty())
        return;
    makePreloadThread();
    forgetPreload();
    lineScanWaits = preloadThread->isRunning();
    if (lineScanWaits)
        return;
    // The panel's scan, if any, was of a track that left the line.
    visWidget->stopLoad();
    LeadInGate &gate = visWidget->leadInSemaphore;
    const LeadInGate::Claim claim = gate.claim();
    lineScanRequest = ++preloadRequest;
    const quint64 threshold = quint64(std::max(silenceThreshold, 0));
    if (preloadThread->prescan(currentSlot->path, lineScanRequest, &gate, claim, threshold))
        setMarker1(1);
    else
        gate.give(claim);
}

// The preload's thread is at its very end: waiting for it costs nothing. A
// new track, Play or Stop meanwhile have forgotten the waiting scan; a
// preload begun since then is ended in its turn, and its end is waited for.
void Player::prescanAfterPreload()
{
    if (!lineScanWaits || preloadThread->isBusy())
        return;
    lineScanWaits = false;
    preloadThread->wait();
    prescanSlot();
}

void Player::preloaded(quint64 request, const QString &path)
{
    const SoundPtr sound = preloadThread->takeSound(request);
    const WaveScanResult scan = preloadThread->takeScan(request);
    setMarker1(0);
    if (request == lineScanRequest) {
        if (currentSlot->path == path && currentSlot->skipEndMs == -1)
            currentSlot->takeScan(scan, agcOn);
        return;
    }
    if (request != preloadRequest || path != preloadPath || !sound)
        return;
    sound->setSpeed(speed);
    spareSlot->setSound(sound);
    spareSlot->path = path;
    spareSlot->volume = knobValue;
    spareSlot->takeScan(scan, agcOn);
    if (!agcOn) {
        spareSlot->gainFactor = 1.0;
        spareSlot->gainDb = 0;
    }
    publishPlayingFiles();
}

void Player::prescanNextTrack()
{
    forgetPreload();
    spareSlot->reset();
    publishPlayingFiles();
    preloadNext();
}

bool Player::putNextTrack(int row)
{
    currentSlot->isVideo = false;
    twPlay->stopPreListenAtRow(0);
    const QList<QTableWidgetItem *> old = twPlay->takeRow(0);
    if (!old.isEmpty() && playedTicks > playedThresholdTicks) {
        twDone->addRow(old);
        twDone->scrollToEnd();
    } else {
        qDeleteAll(old);
    }
    twQueued->stopPreListenAtRow(row);
    QList<QTableWidgetItem *> taken = row < twQueued->rowCount() ? twQueued->takeRow(row) : QList<QTableWidgetItem *>();
    twQueued->shiftUndoRows(row);
    if (taken.isEmpty())
        return false;
    renewKeyboardGrab();
    NTableWidget::resetItemColors(taken);
    twPlay->setLineItems(taken);
    // Stored at once with the track in the line first: a crash during it
    // must bring it back.
    twQueued->saveQueue();
    currentGainBox->setEnabled(true);
    const QString path = twPlay->filePathAt(0);
    scanStarted = false;
    if (!path.isEmpty()) {
        if (pathContainsMp4(path)) {
            currentSlot->reset();
            currentSlot->path = path;
            currentSlot->isVideo = true;
        } else if (spareSlot->path == path && spareSlot->hasSound()) {
            openRequest = 0;
            std::swap(currentSlot, spareSlot);
        } else {
            currentSlot->reset();
            openSound(path);
        }
        currentSlot->id = twPlay->trackIdAt(0);
        // Known from now on, so that a gain stored before the start (Play,
        // Next) is the track's own, as at a hand-over with a pause.
        takeLineGain();
    }
    publishPlayingFiles();
    return currentSlot->hasSound() || currentSlot->isVideo || isOpeningSound();
}

void Player::requeueMissingLineTrack()
{
    const QList<QTableWidgetItem *> items = twPlay->takeRow(0);
    if (items.isEmpty())
        return;
    twQueued->insertRowItems(0, items);
    twQueued->shiftUndoRowsFrom(0);
    twQueued->setFileMissing(0, true);
    twQueued->renumberRows();
    twQueued->saveQueue();
}

void Player::playItemAdded()
{
    setState(STATE_STOPPED);
}

void Player::playItemRemoved()
{
    const bool startTakenBack = startOnItsWay.has_value();
    forgetOpen();
    if (currentSlot->hasSound() || startTakenBack) {
        endBlend();
        setState(STATE_EMPTY);
        currentSlot->dropSound();
        publishPlayingFiles();
    }
    showPlayButton(false);
    updateTimeDisplay(false);
    // The line's track is stored with the queue: one taken off is not
    // brought back by a restart.
    twQueued->saveQueue();
}

// The row that played leaves the line; a played one goes to the history and
// counts in the library with the length of what played (the row's length
// cell when the slot knows none).
void Player::takeFinishedLine()
{
    twPlay->setState(STATE_STOPPED);
    const int id = twPlay->trackIdAt(0);
    int seconds = int(currentSlot->length() / 1000);
    if (seconds == 0 && twPlay->item(0, NTableWidget::LengthColumn))
        NTableWidget::readLength(twPlay->item(0, NTableWidget::LengthColumn)->text(), seconds);
    const bool played = playedTicks > playedThresholdTicks;
    playedTicks = 0;
    const QList<QTableWidgetItem *> row = twPlay->takeRow(0);
    if (row.isEmpty() || !played) {
        qDeleteAll(row);
        return;
    }
    twDone->addRow(row);
    emit signal_dbHistoryChanged(id, seconds);
    twDone->scrollToEnd();
}

void Player::setSkipForQueueIndex(int trackidx, int skipsecs)
{
    if (trackidx < 0 || trackidx >= twQueued->rowCount() || !twQueued->item(trackidx, NTableWidget::SkipColumn))
        return;
    const int seconds = std::clamp(skipsecs, 0, INT_MAX / 1000);
    twQueued->setStartSecondsAt(trackidx, seconds * 1000);
    if (seconds > 0)
        revealSkipColumn();
}

void Player::revealSkipColumn()
{
    if (!twDone->isColumnHidden(NTableWidget::SkipColumn))
        return;
    setColVisibility(NTableWidget::SkipColumn, true);
    moveHistoryColumn(NTableWidget::SkipColumn, 1);
}

int Player::queueLength() const
{
    return twQueued->rowCount() + (isPlaying() ? 1 : 0);
}

bool Player::filePathAtIndex(QString &path, int index) const
{
    if (index < 0)
        return false;
    if (index == 0)
        return twPlay->getFilePath(path, 0);
    return twQueued->getFilePath(path, index - 1);
}

bool Player::currentTitle(QString &title) const
{
    return twPlay->titleText(title);
}
