#include "corvessa.h"

Corvessa::Corvessa(QWidget *parent)
    : QMainWindow(parent)
{
}

bool Corvessa::init(const QString &libraryArgument)
{
    Q_UNUSED(libraryArgument);
    resize(1280, 800);
    return true;
}

void Corvessa::openFile(const QString &path)
{
    Q_UNUSED(path);
}
