#pragma once

#include <QtGlobal>

class QWidget;

// A drag payload names its source widget by a 32-bit number: widget addresses
// do not fit into it. The registry hands out one number per live widget and
// turns it back into the widget while that widget exists. GUI thread only.
namespace WidgetRegistry {

// The widget's number, given on first use; 0 for no widget.
quint32 idFor(QWidget *widget);

// The live widget with this number; null for 0, unknown or deleted widgets.
QWidget *widgetFor(quint32 id);

}
