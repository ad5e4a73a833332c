#include "cortinadlg.h"

#include "app/globals.h"
#include "app/qnsettings.h"

CortinaDlg::CortinaDlg(QWidget *parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("CortinaDlg"));
    setWindowTitle(tr("Cortinas"));
    setMinimumSize(160, 201);
    resize(184, 201);
    setAcceptDrops(true);
    auto *content = new QWidget(this);
    content->setMinimumWidth(160);
    setWidget(content);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
}

void CortinaDlg::init()
{
}

void CortinaDlg::saveGeometry()
{
    appSettings->setValue(objectName() + QStringLiteral("/geometry"), QDockWidget::saveGeometry());
}

void CortinaDlg::notifyStatus(int status)
{
    Q_UNUSED(status);
}
