/*
 * Sends made-up drag, drop and leave events to the plain drop label and to its glowing variant,
 * then checks the deletion signal, the palette and the strength of the glow. dragData builds the
 * MIME data for each kind of payload, the send functions deliver events and report acceptance, and
 * ProbeLabel supplies the source widget that such events lack. One data-driven case puts the same
 * payloads through both labels, so a difference in reading them shows. The cases about fading poll
 * alpha() while the event loop runs. A drag has to enter a label before it can drop on it or leave
 * it.
 */
#include "frame/droplabel.h"
#include "frame/droplabelshadow.h"
#include "frame/musicinfopayload.h"
#include "frame/widgetregistry.h"
#include "stylestandins.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The history keeps its rows: a drag from it must not reach the trash.
class HistoryTable : public NTableWidget
{
    Q_OBJECT
public:
    using NTableWidget::NTableWidget;
};

namespace {

// Synthetic drags carry no source widget; the test names one.
class ProbeLabel : public DropLabelShadow
{
public:
    using DropLabelShadow::DropLabelShadow;
    // Not owned. Null stands for a drag that comes from outside the program. Set it before sending
    // the drag it belongs to.
    QObject *dragSource = nullptr;

protected:
    // Ignores the event, so entering and dropping report the same source.
    QObject *dragSourceOf(const QDropEvent *) const override { return dragSource; }
};

// FromList and OtherFormat carry the same bytes and differ only in the MIME type. The other kinds
// use the right type and vary what lies under it.
enum class Payload { FromList, SourceZero, UnknownSource, DeletedSource, Empty, CutBeforeSource, OtherFormat };

// Serialises one track with source row 3. The number goes straight into the field and not through
// setSource, so numbers without a living widget can be written too.
QByteArray trackListFrom(quint32 source)
{
    MusicInfoPayload payload;
    payload.sourceWidget = source;
    TrackItem track;
    track.title = QStringLiteral("Farol de invierno");
    track.filePath = QStringLiteral("/music/farol.mp3");
    track.trackId = 7;
    payload.append(track, 3);
    return payload.toBytes();
}

// The drag data for a kind of payload; `list` is the live list it may name.
std::unique_ptr<QMimeData> dragData(Payload kind, QWidget *list)
{
    auto data = std::make_unique<QMimeData>();
    QByteArray bytes;
    switch (kind) {
    case Payload::FromList:
        bytes = trackListFrom(WidgetRegistry::idFor(list));
        break;
    case Payload::SourceZero:
        bytes = trackListFrom(0);
        break;
    case Payload::UnknownSource:
        // The case depends on the registry not having given this number to a widget.
        bytes = trackListFrom(0x7fff1234);
        break;
    case Payload::DeletedSource: {
        // The number is taken while the widget lives, and the widget is deleted before the payload
        // is built. The bytes thus name a source that was valid once.
        auto *gone = new QWidget;
        const quint32 id = WidgetRegistry::idFor(gone);
        delete gone;
        bytes = trackListFrom(id);
        break;
    }
    // The bytes stay empty but are still stored under the payload's MIME type below, so the label
    // meets the right format with nothing in it.
    case Payload::Empty:
        break;
    case Payload::CutBeforeSource:
        // The payload opens with a 4-byte count and a 4-byte source, so six bytes keep the count
        // and half of the source number.
        bytes = trackListFrom(WidgetRegistry::idFor(list)).left(6);
        break;
    case Payload::OtherFormat:
        // Returns early, so the payload's own MIME type is not set at all.
        data->setData(QStringLiteral("text/plain"), trackListFrom(WidgetRegistry::idFor(list)));
        return data;
    }
    data->setData(MusicInfoPayload::mimeType, bytes);
    return data;
}

// The event is sent and not posted, so the label has handled it on return and the data only has to
// outlive the call.
bool sendDragEnter(QWidget *label, const QMimeData *data)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &event);
    return event.isAccepted();
}

// Qt passes a drop to the widget that accepted the drag enter, so call sendDragEnter first.
bool sendDrop(QWidget *label, const QMimeData *data)
{
    QDropEvent event(QPointF(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &event);
    return event.isAccepted();
}

// The player's trash with a drag of queue rows ready.
struct TrashUnderTheQueue
{
    TrashUnderTheQueue()
    {
        label.dragSource = &queue;
        window.show();
    }

    // The order of the members matters. The data names the queue and so must come after it, and
    // the label and the queue are destroyed before the window, which would otherwise try to delete
    // them as its children.
    QWidget window;
    NTableWidget queue{&window};
    ProbeLabel label{&window};
    const std::unique_ptr<QMimeData> data = dragData(Payload::FromList, &queue);
};

void sendDragLeave(QWidget *label)
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(label, &event);
}

// The mouse leaving is an event of its own, apart from a drag leaving. The glow after a drop
// depends on it.
void sendMouseLeave(QWidget *label)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(label, &event);
}

} // namespace

class TestDropLabel : public QObject
{
    Q_OBJECT

private slots:
    void dropNamesTheLiveSourceList_data();
    void dropNamesTheLiveSourceList();
    void lightsUpWhileADragHovers();
    void shadowTakesDragsFromQueueTablesOnly_data();
    void shadowTakesDragsFromQueueTablesOnly();
    void shadowDropNamesTheQueueAndFadesOut();
    void shadowFadeOutStartsAt200();
    void noGlowAfterADropUntilTheMouseLeaves();
    void shadowGlowSurroundsTheLabel();
};

void TestDropLabel::dropNamesTheLiveSourceList_data()
{
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<bool>("accepted");

    // Any payload in the right format is accepted, even when its source cannot be found. Then the
    // drop just emits nothing. Only the foreign format is refused.
    QTest::newRow("from a registered list") << Payload::FromList << true << true;
    QTest::newRow("source 0") << Payload::SourceZero << false << true;
    QTest::newRow("unknown source") << Payload::UnknownSource << false << true;
    QTest::newRow("deleted source") << Payload::DeletedSource << false << true;
    QTest::newRow("empty payload") << Payload::Empty << false << true;
    QTest::newRow("cut before the source") << Payload::CutBeforeSource << false << true;
    QTest::newRow("another format") << Payload::OtherFormat << false << false;
}

// The plain label and the player's label read the payload alike.
void TestDropLabel::dropNamesTheLiveSourceList()
{
    QFETCH(Payload, payload);
    QFETCH(bool, emitted);
    QFETCH(bool, accepted);

    QWidget window;
    NTableWidget queue(&window);
    DropLabel plain(&window);
    ProbeLabel shadow(&window);
    shadow.dragSource = &queue;
    const std::unique_ptr<QMimeData> data = dragData(payload, &queue);

    // The cast gives both entries the same pointer type, without which the type of the list could
    // not be deduced.
    for (DropLabel *label : {&plain, static_cast<DropLabel *>(&shadow)}) {
        QSignalSpy deletions(label, &DropLabel::signal_deleteSelectedItems);
        // Entering succeeds for every row, the foreign format included. The format only counts at
        // the drop.
        QVERIFY(sendDragEnter(label, data.get()));
        QCOMPARE(sendDrop(label, data.get()), accepted);
        QCOMPARE(deletions.size(), emitted ? 1 : 0);
        // The spy's list is empty when nothing was emitted, so first() may only be called behind
        // this check.
        if (emitted)
            QCOMPARE(deletions.first().first().value<QWidget *>(), static_cast<QWidget *>(&queue));
    }
}

void TestDropLabel::lightsUpWhileADragHovers()
{
    DropLabel label;
    const QColor normal = label.palette().color(QPalette::Window);
    QVERIFY(label.autoFillBackground());
    QVERIFY(label.acceptDrops());
    // Plain text instead of a track payload, so the colour must change whatever the drag carries.
    QMimeData data;
    data.setText(QStringLiteral("anything"));

    QVERIFY(sendDragEnter(&label, &data));
    QCOMPARE(label.palette().color(QPalette::Window), QColor(0, 0, 249));
    sendDragLeave(&label);
    QCOMPARE(label.palette().color(QPalette::Window), normal);

    // Lights the label again so that the drop has something to undo. The results are ignored
    // because only the colour matters here.
    sendDragEnter(&label, &data);
    sendDrop(&label, &data);
    QCOMPARE(label.palette().color(QPalette::Window), normal);
}

void TestDropLabel::shadowTakesDragsFromQueueTablesOnly_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("queue") << QStringLiteral("NTableWidget") << true;
    QTest::newRow("play line") << QStringLiteral("PlayTabLine") << true;
    // HistoryTable derives from NTableWidget, so this row fails if the label goes by inheritance
    // and not by the exact class.
    QTest::newRow("history") << QStringLiteral("HistoryTable") << false;
    QTest::newRow("query view") << QStringLiteral("QueryTableWidget") << false;
    QTest::newRow("another program") << QString() << false;
}

void TestDropLabel::shadowTakesDragsFromQueueTablesOnly()
{
    QFETCH(QString, source);
    QFETCH(bool, accepted);

    QWidget window;
    std::unique_ptr<QWidget> list;
    // The row for another program matches no name. The list then stays null, the label sees no
    // source, and the payload carries source number 0.
    if (source == QLatin1String("NTableWidget"))
        list = std::make_unique<NTableWidget>();
    else if (source == QLatin1String("PlayTabLine"))
        list = std::make_unique<PlayTabLine>();
    else if (source == QLatin1String("HistoryTable"))
        list = std::make_unique<HistoryTable>();
    else if (source == QLatin1String("QueryTableWidget"))
        list = std::make_unique<QueryTableWidget>();
    ProbeLabel label(&window);
    label.setGlowColor(QColor(255, 0, 0));
    label.dragSource = list.get();
    window.show();
    const std::unique_ptr<QMimeData> data = dragData(Payload::FromList, list.get());

    QCOMPARE(sendDragEnter(&label, data.get()), accepted);
    // An accepted drag is polled until the glow is full. A refused one changes nothing that could
    // be awaited, so 600 ms are given for a wrongly started glow to show before the check for 0.
    if (accepted)
        QTRY_COMPARE(label.alpha(), 250);
    else
        QTest::qWait(600);
    QCOMPARE(label.alpha(), accepted ? 250 : 0);
}

void TestDropLabel::shadowDropNamesTheQueueAndFadesOut()
{
    TrashUnderTheQueue trash;
    ProbeLabel &label = trash.label;
    const std::unique_ptr<QMimeData> &data = trash.data;
    QSignalSpy deletions(&label, &DropLabel::signal_deleteSelectedItems);

    QVERIFY(sendDragEnter(&label, data.get()));
    // Waits for the full glow first, so that the 0 at the end comes from fading out and is not the
    // value from before the drag.
    QTRY_COMPARE(label.alpha(), 250);
    QVERIFY(sendDrop(&label, data.get()));
    QCOMPARE(deletions.size(), 1);
    QTRY_COMPARE(label.alpha(), 0);
}

void TestDropLabel::shadowFadeOutStartsAt200()
{
    TrashUnderTheQueue trash;
    ProbeLabel &label = trash.label;
    const std::unique_ptr<QMimeData> &data = trash.data;

    QVERIFY(sendDragEnter(&label, data.get()));
    QTRY_COMPARE(label.alpha(), 250);
    sendDragLeave(&label);
    // Checked without running the event loop in between, so 200 is what the leave handler sets by
    // itself: a jump down from 250 before the fade takes its first step.
    QCOMPARE(label.alpha(), 200);
    QTRY_COMPARE(label.alpha(), 0);
}

void TestDropLabel::noGlowAfterADropUntilTheMouseLeaves()
{
    TrashUnderTheQueue trash;
    ProbeLabel &label = trash.label;
    const std::unique_ptr<QMimeData> &data = trash.data;

    sendDragEnter(&label, data.get());
    QVERIFY(sendDrop(&label, data.get()));
    QTRY_COMPARE(label.alpha(), 0);

    // The drag is accepted as usual but must leave the label dark, because the mouse has not left
    // since the drop.
    QVERIFY(sendDragEnter(&label, data.get()));
    QTest::qWait(600);
    QCOMPARE(label.alpha(), 0);

    // The drag leave ends the second drag and the mouse leave follows it. Only the two together
    // are shown to bring the glow back.
    sendDragLeave(&label);
    sendMouseLeave(&label);
    QVERIFY(sendDragEnter(&label, data.get()));
    QTRY_COMPARE(label.alpha(), 250);
}

void TestDropLabel::shadowGlowSurroundsTheLabel()
{
    QWidget window;
    ProbeLabel label(&window);
    label.setGeometry(40, 30, 60, 20);
    window.show();
    const QWidget *glow = window.findChild<QWidget *>(QStringLiteral("glow"));
    QVERIFY(glow);
    // The glow reaches 7 pixels past the label on each side: 40 - 7 = 33, 30 - 7 = 23, 60 + 14 =
    // 74 and 20 + 14 = 34. It overlaps the label, so it has to let the mouse through.
    QCOMPARE(glow->geometry(), QRect(33, 23, 74, 34));
    QVERIFY(glow->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Without a parent, no glow may turn up as a window of its own. The count takes in hidden
    // top-level widgets too, so one left over from another case would break it.
    ProbeLabel alone;
    alone.show();
    QCOMPARE(QApplication::topLevelWidgets().size(), 2);   // `window` and `alone`
}

QTEST_MAIN(TestDropLabel)
#include "tst_droplabel.moc"
