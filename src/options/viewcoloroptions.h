#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class ViewColorOptions;
}

// The "List Colors" page of the options dialog: background, alternate-row
// and text colour and the grid lines of the track list the dialog came
// from, or with "Set for all Lists" of every track list. The page stores
// nothing itself: the list (or the main window, for all of them) shows and
// stores what apply hands it. Only colours taken with "Set" are handed on.
class ViewColorOptions : public QWidget
{
    Q_OBJECT

public:
    explicit ViewColorOptions(QWidget *parent = nullptr);
    ~ViewColorOptions() override;

    // The colours and grid of `opener`: a track list's own, or those stored
    // under the opener's name (the player's, for one).
    void setView(QWidget *opener);
    // Only after a click that changes something.
    void apply(QWidget *opener);

signals:
    void s_colorTabChanged(QColor *background, QColor *alternate, QColor *text, bool showGrid);
    void s_setTabColorsForAll(QColor *background, QColor *alternate, QColor *text, bool showGrid);

public slots:
    void colorChanged(const QColor &color);
    void on_pBbkgnd_clicked();
    void on_pBbkgnd2_clicked();
    void on_pBText_clicked();
    void on_pbSet_clicked();
    void on_pbReset_clicked();
    void on_ckGrid_clicked(bool);
    void on_ckForAll_clicked(bool);

protected:
    void changeEvent(QEvent *event) override;

private:
    void editColour(QPushButton *button, const QColor &colour);
    void showBackground(const QColor &colour);
    void showAlternate(const QColor &colour);

    std::unique_ptr<Ui::ViewColorOptions> ui;
    QColor background = Qt::lightGray;
    QColor alternate = Qt::lightGray;
    QColor text = Qt::black;
    bool changed = false;
    QPointer<QWidget> view;
};
