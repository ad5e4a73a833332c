#pragma once

#include <QHeaderView>
#include <QPixmap>

class QuickQueryTableWidget;

// The row header of the quick search. Its first section, beside the search
// row, shows which mode the search is in and switches it when clicked.
class MyHeader : public QHeaderView
{
    Q_OBJECT

public:
    MyHeader(Qt::Orientation orientation, QuickQueryTableWidget *table);

    void setGlobalMode(bool on);
    bool isGlobalMode() const { return globalMode; }
    void setPictures(const QPixmap &global, const QPixmap &normal);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QPixmap globalPixmap;
    QPixmap normalPixmap;
    bool globalMode = false;
};
