#pragma once

#include <QColor>
#include <QGradient>
#include <QImage>
#include <QString>

// Style sheets give the instruments' colours as Qt gradient texts, such as
// "qlineargradient(spread:pad, x1:0.5, y1:1, x2:0.5, y2:0, stop:0 rgba(0, 151, 0, 255), …)".

// The gradient the text describes. Text that is not a gradient gives a plain
// linear gradient without stops; a stop that cannot be read is passed over.
QGradient parseGradient(QString text);

// A 100 × 100 image painted with the gradient over its whole area.
QImage gradientImage(const QString &text);

// A 10 × 10 image of one colour, alpha included.
QImage colorImage(const QColor &colour);
