#pragma once

#include <QIcon>
#include <QWidget>

#include <memory>
#include <optional>

class QDockWidget;

namespace Ui {
class DocTitleBar;
}

// The title bar the query, collection and quick-search docks put in place of
// the standard one: a caption, a lock button for the view's automatic
// updates from the library, and buttons to float/dock and hide the panel.
class DocTitleBar : public QWidget
{
    Q_OBJECT

public:
    DocTitleBar(QDockWidget *dock, bool lockButtonVisible);
    ~DocTitleBar() override;

    void setLockVisible(bool visible);
    void setTitle(const QString &title);

    // Extra collection views go for good when closed; the fixed panels only hide.
    bool closeOnClose = false;

signals:
    // true: the view follows library changes again; false: it is locked.
    void signal_lockStateChanged(bool updatesEnabled);

public slots:
    void close_clicked();
    void float_clicked();
    void lock_clicked(bool checked);

private:
    static void loadSharedIcons();

    std::unique_ptr<Ui::DocTitleBar> ui;
    QDockWidget *const dock;

    // One pair for all title bars; released with the application, because
    // icons must not outlive it.
    static inline std::optional<QIcon> lockIcon;
    static inline std::optional<QIcon> unlockIcon;
};
