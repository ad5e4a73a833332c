/*
 * Draws the row header's first section as a mode picture and passes section clicks to the quick
 * search table, while other sections keep Qt's normal look.
 */
#include "myheader.h"

#include "quickquerytablewidget.h"

#include <QPainter>

MyHeader::MyHeader(Qt::Orientation orientation, QuickQueryTableWidget *table)
    : QHeaderView(orientation, table)
{
    connect(this, &QHeaderView::sectionClicked, table, &QuickQueryTableWidget::vheaderClicked);
    // Header sections are not clickable by default, and without this sectionClicked would not be
    // emitted.
    setSectionsClickable(true);
}

void MyHeader::setGlobalMode(bool on)
{
    globalMode = on;
    // The header paints on its viewport, so that is the widget to update.
    viewport()->update();
}

void MyHeader::setPictures(const QPixmap &global, const QPixmap &normal)
{
    globalPixmap = global;
    normalPixmap = normal;
    viewport()->update();
}

// In global mode the picture sits one pixel down and right, on a dark
// ground: the cell looks pressed.
void MyHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // In global mode the shifted grey fill leaves this black visible as a one-pixel edge at the
    // top and left.
    painter->fillRect(rect, Qt::black);
    if (globalMode) {
        painter->fillRect(rect.translated(1, 1), Qt::darkGray);
        painter->drawPixmap(rect.topLeft() + QPoint(1, 1), globalPixmap);
    } else {
        painter->drawPixmap(rect.topLeft(), normalPixmap);
    }
}
