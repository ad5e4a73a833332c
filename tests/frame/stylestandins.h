#pragma once

#include "frame/droplabelshadow.h"
#include "frame/qpushbuttonshadow.h"

#include <QColor>
#include <QDockWidget>
#include <QLabel>
#include <QString>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

// Stand-ins with the class names and properties of the program's panels
// that the built-in sheets address through "qproperty-" entries, for the
// style sheet test and the style pictures; they link none of the panels
// themselves. The trash label and the glowing buttons are the real ones.
class Player : public QDockWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages MEMBER ctrlImages)
    Q_PROPERTY(QColor glowColor MEMBER glowColor)
    Q_PROPERTY(QColor dropLineColor MEMBER dropLineColor)
public:
    using QDockWidget::QDockWidget;
    QString ctrlImages;
    QColor glowColor;
    QColor dropLineColor;
};

class VisWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backcolor MEMBER backcolor)
    Q_PROPERTY(QColor wbLineColor MEMBER wbLineColor)
    Q_PROPERTY(QString peekMeterBkgnd MEMBER peekMeterBkgnd)
    Q_PROPERTY(QString wbbkgnd MEMBER wbbkgnd)
    Q_PROPERTY(QString hotSpotTexture MEMBER hotSpotTexture)
    Q_PROPERTY(QColor volGlowColor MEMBER volGlowColor)
    Q_PROPERTY(QColor fanColor MEMBER fanColor)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
public:
    using QWidget::QWidget;
    QColor backcolor;
    QColor wbLineColor;
    QString peekMeterBkgnd;
    QString wbbkgnd;
    QString hotSpotTexture;
    QColor volGlowColor;
    QColor fanColor;
    QColor borderColor;
};

class RunLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor backColor MEMBER backColor)
    Q_PROPERTY(QColor textColor MEMBER textColor)
public:
    using QWidget::QWidget;
    QColor backColor;
    QColor textColor;
};

class QueryTableWidget : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages MEMBER ctrlImages)
public:
    using QTableView::QTableView;
    QString ctrlImages;
};

class NTableWidget : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ctrlImages MEMBER ctrlImages)
public:
    using QTableWidget::QTableWidget;
    QString ctrlImages;
};

// The player's play line, which the sheets give a look of its own.
class PlayTabLine : public QTableWidget
{
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
};
