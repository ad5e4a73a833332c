/*
 * Gives a dock a caption and three buttons. Float and close act on the dock directly, while the
 * lock only swaps its own icon and emits a signal for others to act on. The constructor loads the
 * shared icon pair before it first dereferences it, and later title bars reuse that pair.
 */
#include "frame/doctitlebar.h"

#include "ui_doctitlebar.h"

#include <QCoreApplication>
#include <QDockWidget>

DocTitleBar::DocTitleBar(QDockWidget *dock, bool lockButtonVisible)
    : QWidget(dock)
    , ui(std::make_unique<Ui::DocTitleBar>())
    , dock(dock)
{
    ui->setupUi(this);
    // A plain QWidget paints no style-sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    loadSharedIcons();
    ui->pbLock->setIcon(*unlockIcon);
    setLockVisible(lockButtonVisible);

    connect(ui->pbLock, &QPushButton::clicked, this, &DocTitleBar::lock_clicked);
    connect(ui->pbFloat, &QPushButton::clicked, this, &DocTitleBar::float_clicked);
    connect(ui->pbClose, &QPushButton::clicked, this, &DocTitleBar::close_clicked);
}

DocTitleBar::~DocTitleBar() = default;

void DocTitleBar::loadSharedIcons()
{
    // One filled icon stands for both, and this test also keeps the clean-up routine below from
    // being registered twice.
    if (lockIcon)
        return;
    lockIcon = QIcon(QStringLiteral(":/images/lock.png"));
    unlockIcon = QIcon(QStringLiteral(":/images/unlock.png"));
    qAddPostRoutine([] {
        lockIcon.reset();
        unlockIcon.reset();
    });
}

void DocTitleBar::setLockVisible(bool visible)
{
    ui->pbLock->setVisible(visible);
}

void DocTitleBar::setTitle(const QString &title)
{
    ui->label->setText(title);
}

void DocTitleBar::close_clicked()
{
    if (closeOnClose)
        dock->close();
    else
        dock->hide();
}

void DocTitleBar::float_clicked()
{
    dock->setFloating(!dock->isFloating());
}

void DocTitleBar::lock_clicked(bool checked)
{
    ui->pbLock->setIcon(checked ? *lockIcon : *unlockIcon);
    // A checked button means locked, but the signal reports whether updates run, so checked true
    // emits false.
    emit signal_lockStateChanged(!checked);
}
