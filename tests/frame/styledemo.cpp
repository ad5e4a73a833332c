// Draws one picture of the four built-in styles side by side: the same
// window, laid out like Corvessa's (navigator, player with its queue,
// archive), built from plain widgets, the program's own pictures and the
// stand-ins of its panels, styled by each sheet in turn.
// Usage: corvessa_styledemo <picture file>

#include "frame/stylesheet.h"
#include "stylestandins.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

namespace {

// Title and artist are read as UTF-8, genre and length as Latin-1, so the last two must stay plain
// ASCII. The number of stars becomes part of a picture name in archiveTable(), so each value needs
// a matching star picture.
struct DemoTrack
{
    const char *title;
    const char *artist;
    const char *genre;
    int stars;
    const char *length;
};

// Made-up orchestras and titles of a tango evening.
const DemoTrack demoTracks[] = {
    {"La noche del puerto", "Orquesta Del Puerto", "Tango", 5, "2:51"},
    {"Farol de invierno", "Orquesta Del Puerto", "Tango", 4, "2:44"},
    {"Milonga de los faroles", "Quinteto Almagro", "Milonga", 3, "2:19"},
    {"Vals del río", "Quinteto Almagro", "Vals", 4, "2:58"},
    {"Calle sin nombre", "Orquesta Típica Lumbre", "Tango", 2, "3:05"},
    {"Luna de Boedo", "Sexteto Rivera", "Tango", 5, "2:47"},
    {"Cortina: medianoche", "Banda Nocturna", "Cortina", 0, "0:45"},
    {"Corazón de arrabal", "Trío Candil", "Milonga", 3, "2:26"},
};

// The button comes back without a parent. It gets one when the layout it is put in belongs to a
// widget, so a caller must add it to a layout or own it.
QPushButton *iconButton(const QString &image, const QString &text = QString())
{
    auto *button = new QPushButton(text);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(18, 18));
    return button;
}

// The player panel: times and balance, transport buttons, play line, queue
// and the bottom strip. The transport icons come from the sheet's
// "qproperty-ctrlImages" as the player takes them.
class DemoPlayer
{
public:
    // Builds the panel from top to bottom. The inner rows start as layouts without a parent, and
    // their widgets become children of the panel when addLayout() hangs the row into the main
    // layout. The dock belongs to the window, so this object must not be used after the window is
    // gone.
    explicit DemoPlayer(QMainWindow *window)
        : dock(new Player(QStringLiteral("Player"), window))
    {
        auto *panel = new QWidget;
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(4);

        auto *times = new QHBoxLayout;
        // The object name is what an "#lbPlayTime" selector in a sheet matches, so it must stay as
        // the sheets spell it.
        times->addWidget(timeLabel(QStringLiteral("lbPlayTime"), QStringLiteral("1:42")));
        auto *balance = new QSlider(Qt::Horizontal);
        balance->setRange(-100, 100);
        times->addWidget(balance, 1);
        times->addWidget(timeLabel(QStringLiteral("lbRemTime"), QStringLiteral("1:09")));
        layout->addLayout(times);

        auto *buttons = new QHBoxLayout;
        auto *compressor = iconButton(QStringLiteral(":/images/squeezeOn.png"));
        compressor->setCheckable(true);
        compressor->setChecked(true);
        buttons->addWidget(compressor);
        auto *gain = new QSpinBox;
        gain->setSuffix(QStringLiteral("dB"));
        buttons->addWidget(gain);
        // The order matters: takeStyleImages() pairs each button with its picture by position, and
        // showGlows() takes the last one as "Play".
        for (const char *text : {"Stop", "Next", "Play"}) {
            transport << new QPushButtonShadow;
            transport.last()->setText(QString::fromLatin1(text));
            transport.last()->setFixedHeight(36);
            buttons->addWidget(transport.last());
        }
        layout->addLayout(buttons);

        auto *progress = new QProgressBar;
        // On the default range of 0 to 100 this agrees with the two times above: 1:42 played and
        // 1:09 left make 102 of 171 seconds, about 60 percent.
        progress->setValue(60);
        progress->setMaximumHeight(12);
        progress->setTextVisible(false);
        layout->addWidget(progress);

        playLine->setColumnCount(3);
        playLine->setRowCount(1);
        fillRow(playLine, 0, demoTracks[5]);
        // Comes after fillRow(), since the column and row sizes are measured from the cells
        // present at that moment.
        configureTrackTable(playLine);
        playLine->setMaximumHeight(30);
        QFont bold = playLine->font();
        bold.setBold(true);
        playLine->setFont(bold);
        layout->addWidget(playLine);

        queue->setColumnCount(3);
        queue->setRowCount(4);
        for (int row = 0; row < 4; ++row)
            fillRow(queue, row, demoTracks[row]);
        configureTrackTable(queue);
        queue->setAlternatingRowColors(true);
        queue->selectRow(1);
        layout->addWidget(queue, 1);

        auto *strip = new QHBoxLayout;
        trash->setPixmap(QPixmap(QStringLiteral(":/images/trash_empty.png")).scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        strip->addWidget(trash);
        strip->addWidget(iconButton(QStringLiteral(":/images/undo_24.png")));
        strip->addStretch();
        auto *blend = iconButton(QStringLiteral(":/images/blend.png"));
        blend->setCheckable(true);
        blend->setChecked(true);
        strip->addWidget(blend);
        strip->addWidget(iconButton(QStringLiteral(":/images/fullscreen_g.png")));
        strip->addWidget(iconButton(QStringLiteral(":/images/cog.png")));
        layout->addLayout(strip);

        dock->setWidget(panel);
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
    }

    // After the sheet was applied: the icons and the glow colour it names,
    // as the player sets them.
    void takeStyleImages()
    {
        // The dock's properties are filled in when the sheet polishes it. Read any earlier, the
        // colour would be invalid and the image list empty.
        for (QPushButtonShadow *button : std::as_const(transport))
            button->setGlowColor(dock->glowColor);
        const QStringList images = dock->ctrlImages.split(QLatin1Char(';'));
        // Maps a button's place in "transport" to its place in the sheet's list, which has another
        // order. With "a;b;c;d" Stop gets d, Next gets c and Play gets a. With only "a;b;c"
        // position 3 does not exist, so Stop is left as it was.
        const int forButton[] = {3, 2, 0};   // stop, next, play
        for (int i = 0; i < transport.size(); ++i) {
            if (forButton[i] < images.size())
                transport[i]->setBtnImage(images[forButton[i]]);
        }
        // The empty case is tested first because splitting an empty string gives one empty entry,
        // not an empty list. Either way the list has a first entry for the icon of the top row.
        const QStringList rowImages = queue->ctrlImages.isEmpty()
                                          ? QStringList{QStringLiteral(":/images/player-play.png")}
                                          : queue->ctrlImages.split(QLatin1Char(';'));
        queue->item(0, 0)->setIcon(QIcon(rowImages.first()));
    }

    // The mouse over "Play" and a queue row dragged over the trash.
    void showGlows()
    {
        // The change needs time to show, so the caller keeps events running for a while before it
        // takes the picture.
        transport.last()->fadeIn();
        trash->setAlpha(250);
    }

private:
    static QLabel *timeLabel(const QString &name, const QString &text)
    {
        auto *label = new QLabel(text);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(60);
        return label;
    }

    // The table must already have the row and three columns, because setItem() cannot place a cell
    // outside them. The table owns the items from then on.
    static void fillRow(QTableWidget *table, int row, const DemoTrack &track)
    {
        table->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(track.title)));
        table->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(track.artist)));
        table->setItem(row, 2, new QTableWidgetItem(QString::fromLatin1(track.length)));
    }

    static void configureTrackTable(QTableWidget *table)
    {
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setShowGrid(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The header must already have a section 0, so the column count is set before this helper
        // is called. Title takes the spare width, artist is fitted to its text once, and length
        // keeps the default width.
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->resizeColumnToContents(1);
        table->resizeRowsToContents();
    }

    // Plain pointers without a destructor: the dock is a child of the window, and the
    // constructor's layouts hand the other widgets to the panel inside it.
    Player *dock;
    QList<QPushButtonShadow *> transport;
    PlayTabLine *playLine = new PlayTabLine;
    NTableWidget *queue = new NTableWidget;
    DropLabelShadow *trash = new DropLabelShadow;
};

QTreeWidget *navigatorTree()
{
    auto *tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    const auto branch = [tree](const QString &name, const QStringList &children) {
        auto *item = new QTreeWidgetItem(tree, QStringList{name});
        for (const QString &child : children)
            new QTreeWidgetItem(item, QStringList{child});
        // Expansion is state of the view, so it takes effect only because the item was created
        // inside the tree.
        item->setExpanded(true);
    };
    branch(QStringLiteral("Searches"), {QStringLiteral("Golden age"), QStringLiteral("Fast milongas")});
    branch(QStringLiteral("Genres"), {QStringLiteral("Tango (412)"), QStringLiteral("Vals (96)"),
                                      QStringLiteral("Milonga (88)"), QStringLiteral("Cortina (40)")});
    branch(QStringLiteral("Playlists"), {QStringLiteral("Saturday evening")});
    // Top-level item 1 is "Genres" and its first child "Tango (412)", so each picture shows a
    // selected entry. Reordering the branches moves the selection.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    return tree;
}

QueryTableWidget *archiveTable()
{
    auto *model = new QStandardItemModel(0, 5);
    model->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Genre"),
                                      QStringLiteral("Rating"), QStringLiteral("Length")});
    for (const DemoTrack &track : demoTracks) {
        auto *rating = new QStandardItem;
        // The rating is a picture without text: 5 stars load ":/images/star_5.png".
        rating->setData(QPixmap(QStringLiteral(":/images/star_%1.png").arg(track.stars)), Qt::DecorationRole);
        model->appendRow({new QStandardItem(QString::fromUtf8(track.title)),
                          new QStandardItem(QString::fromUtf8(track.artist)),
                          new QStandardItem(QString::fromLatin1(track.genre)), rating,
                          new QStandardItem(QString::fromLatin1(track.length))});
    }
    auto *table = new QueryTableWidget;
    // setModel() does not take ownership, so the model is made a child of the table and goes away
    // with it.
    model->setParent(table);
    table->setModel(model);
    table->setIconSize(QSize(100, 20));
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Widths can be set only once the model has given the header its columns. Genre keeps the
    // default width and Length stretches to the edge.
    table->setColumnWidth(0, 170);
    table->setColumnWidth(1, 170);
    table->setColumnWidth(3, 130);
    table->selectRow(3);
    return table;
}

QWidget *quickSearch()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLineEdit(QStringLiteral("farol")));
    auto *genres = new QComboBox;
    genres->addItem(QStringLiteral("Tango"));
    row->addWidget(genres);
    row->addWidget(iconButton(QStringLiteral(":/images/icon-lupe.png"), QStringLiteral("Search")));
    layout->addLayout(row);
    layout->addStretch();
    return panel;
}

// Ownership runs from the window to the dock to the content, so deleting the window frees all
// three.
QDockWidget *dock(QMainWindow *window, const QString &title, QWidget *content, Qt::DockWidgetArea area)
{
    auto *panel = new QDockWidget(title, window);
    panel->setWidget(content);
    window->addDockWidget(area, panel);
    return panel;
}

// Builds a fresh window for each sheet, so nothing set by one sheet carries over into the next
// picture. The steps depend on each other: sheet, polish, images, glows, waiting, grab. The
// returned image is a copy that outlives the window.
QImage styledWindowPicture(const StyleSheet &sheet, QSize size)
{
    QMainWindow window;
    window.setDockNestingEnabled(true);
    auto *navigator = dock(&window, QStringLiteral("Navigation"), navigatorTree(), Qt::LeftDockWidgetArea);
    dock(&window, QStringLiteral("Quick Search"), quickSearch(), Qt::LeftDockWidgetArea);
    DemoPlayer player(&window);
    auto *archive = dock(&window, QStringLiteral("Archive"), archiveTable(), Qt::BottomDockWidgetArea);
    window.tabifyDockWidget(archive, dock(&window, QStringLiteral("History"), new QWidget, Qt::BottomDockWidgetArea));
    // Tabbing puts the second dock on top, so the archive is brought back to the front.
    archive->raise();
    // Multiplying before dividing keeps the integer arithmetic useful, as 3 / 10 alone would be 0.
    // For 800 by 520 this asks for 240 pixels of width and, below, 208 of height.
    window.resizeDocks({navigator}, {size.width() * 3 / 10}, Qt::Horizontal);
    window.resizeDocks({archive}, {size.height() * 4 / 10}, Qt::Vertical);

    window.setStyleSheet(sheet.text());
    window.resize(size);
    window.show();
    // A widget that has not been shown yet may still be unpolished, and its "qproperty-" values
    // are assigned only on polishing. Forcing it here makes them ready for takeStyleImages().
    for (QWidget *widget : window.findChildren<QWidget *>())
        widget->ensurePolished();
    player.takeStyleImages();
    QApplication::processEvents();
    player.showGlows();
    QElapsedTimer fading;
    fading.start();
    // One processEvents() call handles only what is due at that moment, so it is repeated for 600
    // ms to let later timer steps of the glow run.
    while (fading.elapsed() < 600)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.grab().toImage();
}

void drawStyleName(QPainter &painter, const QRect &area, const QString &name)
{
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    // For the first tile, with right 799 and bottom 519, the box starts at (649, 485) and stays
    // inside the lower right corner.
    const QRect box(area.right() - 150, area.bottom() - 34, 140, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, 6, 6);
    // The pen was switched off to draw the box without an outline. Text is drawn with the pen, so
    // it has to be set again.
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Naming the base style keeps the desktop's own style out of the pictures.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // QApplication has already removed the options it knows from argc, so this counts only what is
    // left.
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvessa_styledemo <picture file>\n");
        return 2;
    }
    const QSize windowSize(800, 520);
    const QStringList sheets = StyleSheet::builtInSheets();
    // A new QImage has undefined pixels, and the two by two tiles are expected to cover all of its
    // 1600 by 1040.
    QImage picture(windowSize.width() * 2, windowSize.height() * 2, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int i = 0; i < sheets.size(); ++i) {
        // Fills the grid row by row: i = 1 starts at (800, 0), i = 2 at (0, 520), i = 3 at (800,
        // 520). A fifth sheet would start at y = 1040, below the picture.
        const QPoint corner((i % 2) * windowSize.width(), (i / 2) * windowSize.height());
        painter.drawImage(corner, styledWindowPicture(StyleSheet::load(sheets[i]), windowSize));
        drawStyleName(painter, QRect(corner, windowSize), QFileInfo(sheets[i]).completeBaseName());
    }
    painter.end();
    // The format follows from the file name's suffix, so an unknown suffix fails here just like a
    // folder that cannot be written.
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
