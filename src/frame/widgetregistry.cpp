#include "widgetregistry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

struct Registry
{
    quint32 lastId = 0;
    QHash<quint32, QPointer<QWidget>> widgets;
    QHash<const QWidget *, quint32> ids;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

void forget(const QWidget *widget)
{
    Registry &r = registry();
    const quint32 id = r.ids.take(widget);
    r.widgets.remove(id);
}

} // namespace

quint32 WidgetRegistry::idFor(QWidget *widget)
{
    if (!widget)
        return 0;
    Registry &r = registry();
    const auto known = r.ids.constFind(widget);
    if (known != r.ids.constEnd())
        return *known;
    // 0 stays "no source", also after the counter wraps.
    if (++r.lastId == 0)
        ++r.lastId;
    r.ids.insert(widget, r.lastId);
    r.widgets.insert(r.lastId, widget);
    // A new widget may later get the address of a deleted one: its number
    // must not be inherited.
    QObject::connect(widget, &QObject::destroyed, [widget] { forget(widget); });
    return r.lastId;
}

QWidget *WidgetRegistry::widgetFor(quint32 id)
{
    return registry().widgets.value(id).data();
}
