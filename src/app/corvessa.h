#pragma once

#include <QMainWindow>

// The main window: creates, owns and connects every panel.
class Corvessa : public QMainWindow
{
    Q_OBJECT

public:
    explicit Corvessa(QWidget *parent = nullptr);

    bool init(const QString &libraryArgument);
    void openFile(const QString &path);
};
