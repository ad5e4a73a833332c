/*
 * Failures gather in one list until a single-shot timer runs out, then become one message and the
 * list is cleared. Holding blocks only that last step: the list keeps growing, and the release
 * starts the timer again if something waits. The close warning stands apart: it is built from the
 * caller's lines and touches neither list nor timer.
 */
#include "tagwritewarning.h"

#include "frame/flashmessagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

constexpr int closeWarningLines = 20;

} // namespace

TagWriteWarning::TagWriteWarning(QObject *parent)
    : QObject(parent)
{
    burst.setSingleShot(true);
    burst.setInterval(burstMs);
    connect(&burst, &QTimer::timeout, this, &TagWriteWarning::showBox);
}

void TagWriteWarning::collect(const QString &path, const QString &reason)
{
    failures.append({path, reason});
    // A running timer is not restarted, so the box comes 300 ms after the first failure: failures
    // at 0, 100 and 250 ms share it, one at 350 ms starts the next burst.
    if (!burst.isActive())
        burst.start();
}

void TagWriteWarning::hold(bool on)
{
    held = on;
    if (!held && !failures.isEmpty() && !burst.isActive())
        burst.start();
}

void TagWriteWarning::showBox()
{
    if (held || failures.isEmpty())
        return;
    const QString first = QFileInfo(failures.first().first).fileName();
    const QString reason = failures.first().second;
    const QString text = failures.size() == 1
        ? tr("Tags not written to %1: %2").arg(first, reason)
        : tr("Tags not written to %n files, among them %1: %2", nullptr, int(failures.size())).arg(first, reason);
    failures.clear();
    // Top-level: it stays on top of whichever window the DJ works in.
    (new FlashMessageBox(text, nullptr))->show();
}

QString TagWriteWarning::describe(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

void TagWriteWarning::showCloseWarning(QWidget *parent, const QStringList &lines)
{
    // Of 23 lines, 20 are shown, followed by one that counts the other 3.
    QStringList shown = lines.mid(0, closeWarningLines);
    if (lines.size() > closeWarningLines)
        shown.append(tr("and %n more", nullptr, int(lines.size() - closeWarningLines)));
    QMessageBox::warning(parent, tr("Tags not written"),
                         tr("These files keep their old tags; the library holds the new ones:\n\n%1")
                             .arg(shown.join(QLatin1Char('\n'))));
}
