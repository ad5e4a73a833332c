/*
 * Reads a gradient text from front to back, cutting off each part once it is matched: head with
 * type and spread, then coordinates, then the stops. The image functions paint a parsed gradient
 * or a single colour into a small transparent image.
 */
#include "gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRegularExpression>

namespace {

// The type word is the whole word before the parenthesis: a lazy leading
// class, since a greedy one would leave only the word's last letter.
const QRegularExpression headPattern(QStringLiteral(R"([\w,-:\s]*?(\w+)\s*\(spread:\s*(\w+)\s*,\s*)"));
const QRegularExpression linearPattern(QStringLiteral(
    R"(x1:\s*(\d+\.*\d*),\s*y1:\s*(\d+\.*\d*)\s*,\s*x2:\s*(\d+\.*\d*),\s*y2:\s*(\d+\.*\d*)\s*,\s*)"));
const QRegularExpression radialPattern(QStringLiteral(
    R"(cx:\s*(\d+\.*\d*),\s*cy:\s*(\d+\.*\d*)\s*,\s*radius:\s*(\d+\.*\d*),\s*fx:\s*(\d+\.*\d*)\s*,\s*fy:\s*(\d+\.*\d*)\s*,\s*)"));
// The closing class takes the comma before the next stop or the parenthesis that ends the
// gradient, so the last stop matches like the others. Components are bare digits; a percentage or
// a sign does not match.
const QRegularExpression stopPattern(QStringLiteral(
    R"(stop:\s*(\d+\.*\d*)\s+rgba\s*\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)\s*[,\)]\s*)"));

// Searches the whole remaining text and takes the match's length from its
// front: well-formed text matches at its start.
QRegularExpressionMatch consume(const QRegularExpression &pattern, QString &text)
{
    QRegularExpressionMatch match = pattern.match(text);
    // Removing the match puts the next part at the front: after "qlineargradient(spread:pad, " the
    // text begins with "x1:". The calls must therefore follow the order of the text.
    if (match.hasMatch())
        text.remove(0, match.capturedLength());
    return match;
}

double number(const QRegularExpressionMatch &match, int group)
{
    return match.captured(group).toDouble();
}

QGradient::Spread spreadFor(const QString &word)
{
    if (word == QLatin1String("reflect"))
        return QGradient::ReflectSpread;
    if (word == QLatin1String("repeat"))
        return QGradient::RepeatSpread;
    // Pad also covers unknown words.
    return QGradient::PadSpread;
}

QColor stopColour(const QRegularExpressionMatch &match)
{
    const int red = match.captured(2).toInt();
    const int green = match.captured(3).toInt();
    const int blue = match.captured(4).toInt();
    const int alpha = match.captured(5).toInt();
    const auto valid = [](int component) { return component >= 0 && component <= 255; };
    // A component above 255 makes the colour invalid as a whole; it is not clamped.
    if (!valid(red) || !valid(green) || !valid(blue) || !valid(alpha))
        return QColor();
    return QColor(red, green, blue, alpha);
}

} // namespace

QGradient parseGradient(QString text)
{
    const QRegularExpressionMatch head = consume(headPattern, text);
    if (!head.hasMatch())
        return QLinearGradient();
    // Any other type word is tried as a radial gradient, and ends in the plain linear one when the
    // radial coordinates do not match.
    const bool linear = head.captured(1) == QLatin1String("qlineargradient");

    QGradient gradient;
    if (linear) {
        const QRegularExpressionMatch coordinates = consume(linearPattern, text);
        if (!coordinates.hasMatch())
            return QLinearGradient();
        // The base class QGradient holds the type and coordinates itself, so assigning the derived
        // object loses nothing.
        gradient = QLinearGradient(number(coordinates, 1), number(coordinates, 2), number(coordinates, 3),
                                   number(coordinates, 4));
    } else {
        const QRegularExpressionMatch coordinates = consume(radialPattern, text);
        if (!coordinates.hasMatch())
            return QLinearGradient();
        gradient = QRadialGradient(QPointF(number(coordinates, 1), number(coordinates, 2)), number(coordinates, 3),
                                   QPointF(number(coordinates, 4), number(coordinates, 5)));
    }
    gradient.setSpread(spreadFor(head.captured(2)));

    // A match removes at least the word "stop:", so the text shrinks with each round and the loop
    // ends. The first failure to match ends it too, and leaves the rest unread.
    while (!text.isEmpty()) {
        const QRegularExpressionMatch stop = consume(stopPattern, text);
        if (!stop.hasMatch())
            break;
        gradient.setColorAt(number(stop, 1), stopColour(stop));
    }
    return gradient;
}

QImage gradientImage(const QString &text)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QGradient gradient = parseGradient(text);
    // Coordinates in the text run from 0 to 1. This mode stretches them over the filled rectangle,
    // so y1:1 is the bottom edge at 100 pixels; taken as pixels, the whole gradient would fit in
    // one corner pixel. A gradient without stops paints Qt's default, black to white.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 100, 100), QBrush(gradient));
    return image;
}

QImage colorImage(const QColor &colour)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode writes the colour with its alpha into the pixels instead of blending it with
    // what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, 10, 10), colour);
    return image;
}
