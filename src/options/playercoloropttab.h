#pragma once

#include <QBrush>
#include <QColor>
#include <QWidget>

#include <memory>

class QFrame;
class QListWidgetItem;
class QPushButton;
class Player;

namespace Ui {
class PlayerColorOptTab;
}

// The "Player Colors" page of the options dialog: the colour of each genre
// (a row of the player's lists takes its genre's colour) and the queue's
// background, alternate-row and text colour. A colour is picked in the
// triangle and taken with "Set"; "Reset" takes it away.
//
// A genre's colour is its entry's background in the list: apply takes the
// list as it shows, so a genre previewed in the triangle and left current
// keeps the colour shown. The player's three colours count only once "Set".
class PlayerColorOptTab : public QWidget
{
    Q_OBJECT

public:
    explicit PlayerColorOptTab(QWidget *parent = nullptr);
    ~PlayerColorOptTab() override;

    // The genre colours and the colours of the player that `opener` is or
    // reaches (the main window reaches its player).
    void load(QWidget *opener);
    // Only after a click that changes something: the genre colours into the
    // library object and the settings, the three colours to the player.
    void apply(QWidget *opener);

signals:
    void colorTabChanged(QColor *background, QColor *alternate, QColor *text);

public slots:
    void colorChanged(const QColor &color);
    void on_pBbkgnd_clicked();
    void on_pbReset_clicked();
    void on_pbSet_clicked();
    void on_lbGenre_itemClicked(QListWidgetItem *item);
    void on_pBbkgnd2_clicked();
    void on_pbTxtColor_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    static Player *playerOf(QWidget *opener);
    void editColour(QPushButton *button, const QColor &colour);
    // A genre shown in the triangle but never "Set" gets its colour back.
    void abandonGenrePreview();
    void forgetCurrentGenre();
    void showText(const QColor &colour);
    void storeGenreColours() const;
    void handToPlayer(Player *player);

    std::unique_ptr<Ui::PlayerColorOptTab> ui;
    QColor listBase;
    QColor background = Qt::transparent;
    QColor alternate = Qt::transparent;
    QColor text = Qt::transparent;
    QBrush pickedGenreBrush;
    bool setPressed = false;
    bool changed = false;
    QListWidgetItem *currentGenre = nullptr;
};
