#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class Compressordlg;
}

// The "Compressor" page of the options dialog: the six values of the
// compressor the player puts on the playing track, the automatic gain
// control's two switches, and whether the player offers the compressor or a
// speed control. Switching the compressor on and off is the player's button.
class Compressordlg : public QWidget
{
    Q_OBJECT

public:
    explicit Compressordlg(QWidget *parent = nullptr);
    ~Compressordlg() override;

    // The stored values into the page.
    void load();
    // Stores and hands the page's values to the player, only when they
    // differ from those last loaded or applied.
    void apply();
    bool isChanged() const { return changed; }

public slots:
    void rbClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool differsFromStored() const;
    void storeSettings() const;
    void takeControls();
    void handToPlayer() const;

    std::unique_ptr<Ui::Compressordlg> ui;
    bool changed = false;
    float gain = 0.0f;
    float attack = 10.0f;
    float release = 200.0f;
    float threshold = -20.0f;
    float ratio = 3.0f;
    float predelay = 4.0f;
    bool agc = false;
    bool storeAgc = false;
};
