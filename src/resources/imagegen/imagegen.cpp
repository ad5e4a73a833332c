// Draws the program's images at build time, so every picture in the
// resources is our own. Usage: corvessa_imagegen <output folder>
//
// One look for all icons: a glyph filled with a light-to-dark gradient of
// its tint, a thin dark outline and a soft shadow below, so it reads on the
// dark and on the light styles alike. Icons are drawn on a 48-unit grid and
// rendered at the size they are used at, or larger, as Qt scales them down.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The two ends of a glyph's vertical gradient. paintGlyph puts `light` at the top of the shape's
// bounding box and `dark` at its bottom, so the same tint spans its full range on a small glyph
// and on a tall one.
struct Tint
{
    QColor light;
    QColor dark;
};

// These are built before main runs, ahead of the QGuiApplication. That works because QColor is a
// plain value; a font or a pixmap could not be made here.
const Tint neutral{QColor(0xf4, 0xf3, 0xef), QColor(0xa4, 0xaa, 0xb3)};
const Tint dimmed{QColor(0x9c, 0xa0, 0xa6), QColor(0x5e, 0x63, 0x6a)};
const Tint green{QColor(0x9c, 0xf2, 0x8e), QColor(0x1c, 0x96, 0x38)};
const Tint red{QColor(0xff, 0x94, 0x84), QColor(0xbe, 0x25, 0x1a)};
const Tint amber{QColor(0xff, 0xe0, 0x84), QColor(0xdd, 0x80, 0x00)};
const Tint blue{QColor(0xa8, 0xdc, 0xff), QColor(0x1f, 0x72, 0xcc)};

// The side of the square the icon shapes are laid out on. drawOnGrid divides by it to find the
// scale, and mirrored and flipped reflect about its half. The shapes themselves hold literal
// coordinates around (24, 24), so changing this value alone would shift and rescale them.
constexpr qreal gridSize = 48.0;

// A new QImage has undefined pixels, so the fill is what makes the parts no painter touches
// transparent. Only an image whose background is painted completely, as in drawSplash, can do
// without it.
QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// An image of `width` x `height` pixels whose painter works in grid units.
QImage drawOnGrid(int width, int height, const std::function<void(QPainter &)> &draw)
{
    QImage image = transparentImage(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything drawn afterwards is scaled, pen widths included. At 96 pixels the factor is 2, so
    // the 1.1 unit outline of paintGlyph becomes 2.2 pixels wide; at 24 pixels the factor is 0.5
    // and it becomes 0.55.
    painter.scale(width / gridSize, height / gridSize);
    draw(painter);
    return image;
}

// Joins the points with straight lines and closes the shape. A fill would close it anyway, but the
// outline would lack its last side: for playShape that is the edge from (14, 39) back to (14, 9).
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// Stays open, unlike polygonPath, because the result is meant for strokedPath. Closing it would
// add a line from the last point back to the first, for example across the open side of the check
// mark.
QPainterPath polylinePath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    return path;
}

QPainterPath circlePath(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// The radius is in the same units as the rectangle, not a percentage of its sides.
QPainterPath roundedRectPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The outline of a line of the given width, to be filled like any glyph.
QPainterPath strokedPath(const QPainterPath &line, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    // The stroker turns the line into an area, so that paintGlyph can give it a gradient, a shadow
    // and an outline of its own. simplified() then merges the parts that cross; without it the
    // thin outline would also run through the inside of the glyph, as at the middle of crossShape.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

// Swaps left and right on the grid: x becomes 48 - x, so the arrow tip of undoShape at x = 7 lands
// at 41. It holds only for paths in grid units.
QPainterPath mirrored(const QPainterPath &path)
{
    return QTransform(-1, 0, 0, 1, gridSize, 0).map(path);
}

// Swaps top and bottom on the grid: y becomes 48 - y, so the tip of upArrowShape at y = 5 lands at
// 43 and the arrow points down.
QPainterPath flipped(const QPainterPath &path)
{
    return QTransform(1, 0, 0, -1, 0, gridSize).map(path);
}

// Paints in three layers whose order matters: the shadow, the gradient over it, the outline on
// top. Colours and pen are passed with each call, so the painter's current pen and brush neither
// affect the result nor are changed by it.
void paintGlyph(QPainter &painter, const QPainterPath &path, const Tint &tint)
{
    // The shift down by 1.2 units is for the shadow alone. Without the save and restore pair the
    // glyph would move along with it and cover it exactly.
    painter.save();
    painter.translate(0, 1.2);
    painter.fillPath(path, QColor(0, 0, 0, 70));
    painter.restore();

    // The gradient follows the box of the whole path. For playShape it runs from y = 9 to y = 39,
    // and a path of several parts, such as the bars of pauseShape, shares one gradient instead of
    // starting anew in each part.
    const QRectF box = path.boundingRect();
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, tint.light);
    fill.setColorAt(1, tint.dark);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(QColor(0, 0, 0, 150), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// `pixels` is the side of the square image. The path stays in grid units whatever the size, and
// the lambda may hold references because drawOnGrid calls it before returning.
QImage glyphIcon(const QPainterPath &path, const Tint &tint, int pixels = 48)
{
    return drawOnGrid(pixels, pixels, [&](QPainter &painter) { paintGlyph(painter, path, tint); });
}

// A round badge in the tint with a white sign on it.
QImage badgeIcon(const QPainterPath &sign, const Tint &tint)
{
    // The disc goes through paintGlyph, but the sign gets only a flat fill and a faint outline, so
    // it looks printed on the badge rather than raised. The disc has a radius of 20 around (24,
    // 24); a sign has to stay inside that to be readable.
    return drawOnGrid(48, 48, [&](QPainter &painter) {
        paintGlyph(painter, circlePath({24, 24}, 20), tint);
        painter.fillPath(sign, Qt::white);
        painter.strokePath(sign, QPen(QColor(0, 0, 0, 90), 0.8));
    });
}

// Glyph shapes on the 48-unit grid.

QPainterPath playShape() { return polygonPath({{14, 9}, {40, 24}, {14, 39}}); }

// The bars lie apart, from x = 11 to 21 and from 27 to 37, so addPath is enough. With the path's
// default odd-even fill, parts that overlapped would cancel out where they meet; united() is the
// call for those.
QPainterPath pauseShape()
{
    QPainterPath path = roundedRectPath({11, 10, 10, 28}, 2);
    path.addPath(roundedRectPath({27, 10, 10, 28}, 2));
    return path;
}

QPainterPath stopShape() { return roundedRectPath({11, 11, 26, 26}, 3); }

QPainterPath nextShape()
{
    // The triangle ends at x = 30 and the bar begins at 32. The gap of two units keeps the
    // outlines of the two parts from running into each other.
    QPainterPath path = polygonPath({{8, 10}, {30, 24}, {8, 38}});
    path.addPath(roundedRectPath({32, 10, 7, 28}, 1.5));
    return path;
}

QPainterPath seekForwardShape()
{
    // The tip of the first triangle touches the left edge of the second at (24, 24). united()
    // makes one shape of them.
    QPainterPath path = polygonPath({{5, 12}, {24, 24}, {5, 36}});
    return path.united(polygonPath({{24, 12}, {43, 24}, {24, 36}}));
}

QPainterPath skipBackwardShape()
{
    QPainterPath path = roundedRectPath({6, 12, 6, 24}, 1.5);
    // The two triangles share the strip from x = 27 to 29, so they are united before being added
    // to the bar. Added one by one, the shared area would turn into a hole under the odd-even
    // fill.
    path.addPath(polygonPath({{29, 12}, {12, 24}, {29, 36}}).united(polygonPath({{44, 12}, {27, 24}, {44, 36}})));
    return path;
}

QPainterPath triangleUpShape() { return polygonPath({{8, 34}, {40, 34}, {24, 14}}); }

QPainterPath upArrowShape()
{
    return polygonPath({{24, 5}, {41, 23}, {30, 23}, {30, 43}, {18, 43}, {18, 23}, {7, 23}});
}

// The second moveTo starts a separate line, so the diagonals are not joined at their ends. The
// round caps reach half the width beyond the end points: with a width of 7.5 the arms begin at
// about 10.25 instead of 14.
QPainterPath crossShape(qreal width)
{
    QPainterPath lines;
    lines.moveTo(14, 14);
    lines.lineTo(34, 34);
    lines.moveTo(34, 14);
    lines.lineTo(14, 34);
    return strokedPath(lines, width);
}

// The line must remain open, hence polylinePath. `width` is the thickness in grid units, which
// callers set a little larger when the mark stands alone than when it sits on a badge.
QPainterPath checkShape(qreal width)
{
    return strokedPath(polylinePath({{11, 25}, {20, 34}, {37, 14}}), width);
}

QPainterPath exclamationShape()
{
    QPainterPath path = roundedRectPath({21.5, 10, 5, 18}, 2.5);
    path.addPath(circlePath({24, 35}, 3.2));
    return path;
}

// Each tooth is described around the origin, reaching from 11 to 21 units out, then turned in
// steps of 45 degrees and moved to the middle. Its inner end lies inside the disc of radius 15, so
// that the union fuses it with the body.
QPainterPath gearShape()
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QTransform turn;
        // The calls take effect on the points in reverse order: the tooth is turned about the
        // origin first and moved to (24, 24) afterwards. The other way round, the teeth would
        // swing around the image's corner.
        turn.translate(24, 24);
        turn.rotate(i * 45.0);
        teeth.addPath(turn.map(roundedRectPath({-4, -21, 8, 10}, 1.5)));
    }
    return circlePath({24, 24}, 15).united(teeth).subtracted(circlePath({24, 24}, 6));
}

QPainterPath pencilShape()
{
    return polygonPath({{9, 39}, {12, 29}, {33, 8}, {40, 15}, {19, 36}});
}

// The second arrow is the first one turned by 180 degrees about (24, 24): the tip (43, 17) becomes
// (5, 31). The lower corner of the first head, at y = 28, reaches into the second shaft, which
// starts at y = 27, so the two are united. A change to one arrow needs the matching change in the
// other.
QPainterPath exchangeShape()
{
    QPainterPath path = polygonPath({{6, 13}, {30, 13}, {30, 6}, {43, 17}, {30, 28}, {30, 21}, {6, 21}});
    return path.united(polygonPath({{42, 27}, {18, 27}, {18, 20}, {5, 31}, {18, 42}, {18, 35}, {42, 35}}));
}

// Draws four L-shaped corners, each with its bend at the middle point `b`. Outward, the bends lie
// near the image's edge at 7 and 41; inward, they lie at 17 and 31 with the arms running out to
// the edge.
QPainterPath cornersShape(bool outward)
{
    QPainterPath lines;
    const auto corner = [&lines](QPointF a, QPointF b, QPointF c) {
        lines.moveTo(a);
        lines.lineTo(b);
        lines.lineTo(c);
    };
    if (outward) {
        corner({7, 18}, {7, 7}, {18, 7});
        corner({30, 7}, {41, 7}, {41, 18});
        corner({41, 30}, {41, 41}, {30, 41});
        corner({18, 41}, {7, 41}, {7, 30});
    } else {
        corner({17, 6}, {17, 17}, {6, 17});
        corner({31, 6}, {31, 17}, {42, 17});
        corner({42, 31}, {31, 31}, {31, 42});
        corner({6, 31}, {17, 31}, {17, 42});
    }
    // Square caps lengthen each arm by half the width, 2.5 units, so the arm ending at x = 18 in
    // the outward form reaches 20.5.
    return strokedPath(lines, 5, Qt::SquareCap);
}

// Positive angles run counter-clockwise in Qt, so starting at 180 and sweeping by -180 leads from
// the left over the top to the right. arcTo first draws a line to the start of the arc, here from
// (10, 30) up to (10, 26). The ear cups begin at y = 25 and hide the ends of the band.
QPainterPath headphonesShape()
{
    QPainterPath band;
    band.moveTo(10, 30);
    band.arcTo(QRectF(10, 8, 28, 36), 180, -180);
    QPainterPath path = strokedPath(band, 4);
    path.addPath(roundedRectPath({6, 25, 10, 16}, 3));
    path.addPath(roundedRectPath({32, 25, 10, 16}, 3));
    return path;
}

// The handle starts at (29, 29), about 12.7 units from the ring's centre. Its round cap of radius
// 3.5 reaches back into the ring, whose outer radius is 12, but not as far as the lens opening at
// 7.5, so the union joins them and leaves the opening clear.
QPainterPath magnifierShape()
{
    QPainterPath ring = circlePath({20, 20}, 12).subtracted(circlePath({20, 20}, 7.5));
    QPainterPath handle;
    handle.moveTo(29, 29);
    handle.lineTo(41, 41);
    return ring.united(strokedPath(handle, 7));
}

QPainterPath speakerShape()
{
    return polygonPath({{6, 18}, {14, 18}, {26, 8}, {26, 40}, {14, 30}, {6, 30}});
}

// Both arcs are centred on (26, 24), the middle of the right edge of speakerShape, and run from
// -45 to 45 degrees, which opens them to the right. arcMoveTo starts each arc afresh; without it a
// line would connect the two.
QPainterPath speakerWavesShape()
{
    QPainterPath waves;
    for (const qreal radius : {8.0, 14.0}) {
        const QRectF box(26 - radius, 24 - radius, 2 * radius, 2 * radius);
        waves.arcMoveTo(box, -45);
        waves.arcTo(box, -45, 90);
    }
    return strokedPath(waves, 3.5);
}

// Closed, both legs of the shackle end at y = 24, inside the body that begins at y = 22. Open, the
// shackle is shifted right and up: one leg at x = 28 still enters the body, while the other ends
// in the air at (44, 16).
QPainterPath padlockShape(bool closed, qreal scale = 1.0, QPointF offset = {})
{
    QPainterPath shackle;
    if (closed) {
        shackle.moveTo(16, 24);
        shackle.lineTo(16, 15);
        shackle.arcTo(QRectF(16, 7, 16, 16), 180, -180);
        shackle.lineTo(32, 24);
    } else {
        shackle.moveTo(28, 24);
        shackle.lineTo(28, 12);
        shackle.arcTo(QRectF(28, 4, 16, 16), 180, -180);
        shackle.lineTo(44, 16);
    }
    QPainterPath path = strokedPath(shackle, 4.5).united(roundedRectPath({10, 22, 28, 21}, 3));
    // The keyhole is cut after the union, so that nothing joined later can fill it again.
    path = path.subtracted(roundedRectPath({22, 28, 4, 9}, 2));
    // The path is scaled first and moved afterwards, so `offset` is in the units of the final
    // image. With the scale 0.55 and the offset (22, 21) of databaseLockIcon, the body's corner
    // (10, 22) lands at (27.5, 33.1) and the opposite one at (42.9, 44.65).
    QTransform place;
    place.translate(offset.x(), offset.y());
    place.scale(scale, scale);
    return place.map(path);
}

QPainterPath cylinderShape()
{
    QPainterPath body;
    body.addRect(6, 10, 26, 28);
    body.addEllipse(QRectF(6, 32, 26, 10));
    body.addEllipse(QRectF(6, 5, 26, 10));
    return body.simplified();
}

// The holes are cut out, not painted, so whatever lies behind the icon shows through. The six
// perforations of a row start at x = 8 and repeat every 6 units; the last one ends at 41.5, inside
// the strip's right edge at 43.
QPainterPath filmShape()
{
    QPainterPath strip = roundedRectPath({5, 9, 38, 30}, 3);
    for (int i = 0; i < 6; ++i) {
        strip = strip.subtracted(roundedRectPath({8.0 + i * 6.0, 11, 3.5, 4}, 1));
        strip = strip.subtracted(roundedRectPath({8.0 + i * 6.0, 33, 3.5, 4}, 1));
    }
    strip = strip.subtracted(roundedRectPath({8, 17.5, 15, 13}, 1.5));
    return strip.subtracted(roundedRectPath({25, 17.5, 15, 13}, 1.5));
}

// `angle` is in degrees and, as y points down, turns the pin clockwise; 0 leaves it upright with
// the needle pointing down.
QPainterPath pinShape(qreal angle)
{
    QPainterPath pin = roundedRectPath({15, 5, 18, 6}, 2);
    pin.addPath(polygonPath({{18, 11}, {30, 11}, {32, 24}, {16, 24}}));
    pin.addPath(roundedRectPath({11, 23, 26, 5}, 2));
    pin.addPath(polygonPath({{22.8, 28}, {25.2, 28}, {24, 44}}));
    QTransform turn;
    // Read from the last call to the first: the grid's middle is moved to the origin, the pin is
    // turned there, and the middle is moved back. The pin therefore turns in place.
    turn.translate(24, 24);
    turn.rotate(angle);
    turn.translate(-24, -24);
    return turn.map(pin.simplified());
}

// The bar and the stem overlap in the square at the top of the stem, so they are united rather
// than added.
QPainterPath letterTShape()
{
    QPainterPath path = roundedRectPath({9, 8, 30, 8}, 1.5);
    return path.united(roundedRectPath({20, 8, 8, 32}, 1.5));
}

// The line climbs from (38, 38), bends through a quarter circle from the right side to the top and
// runs left to x = 18. That end lies within the arrow head, whose base is at x = 20, so the union
// leaves no gap between them.
QPainterPath undoShape()
{
    QPainterPath line;
    line.moveTo(38, 38);
    line.lineTo(38, 28);
    line.arcTo(QRectF(14, 14, 24, 24), 0, 90);
    line.lineTo(18, 14);
    QPainterPath path = strokedPath(line, 5.5);
    return path.united(polygonPath({{20, 5}, {7, 14}, {20, 23}}));
}

// The upper arrow's tip is at y = 20 and its flipped copy's at y = 28, which leaves two units on
// either side of the bar from 22 to 26. flipped(path) builds its result before addPath changes
// `path`, so only the first arrow is copied.
QPainterPath squeezeShape()
{
    QPainterPath path = polygonPath({{24, 20}, {15, 10}, {20, 10}, {20, 3}, {28, 3}, {28, 10}, {33, 10}});
    path.addPath(flipped(path));
    path.addPath(roundedRectPath({6, 22, 36, 4}, 1.5));
    return path;
}

QPainterPath trashShape()
{
    // The three slots are cut while the path holds only the bin; the lid and its handle come
    // afterwards as parts of their own.
    QPainterPath bin = polygonPath({{12, 16}, {36, 16}, {33, 43}, {15, 43}});
    for (const qreal x : {18.0, 23.0, 28.0})
        bin = bin.subtracted(roundedRectPath({x, 20, 2.4, 19}, 1.2));
    bin.addPath(roundedRectPath({8, 10, 32, 5}, 1.5));
    bin.addPath(roundedRectPath({19, 6, 10, 5}, 1.5));
    return bin;
}

// The arc starts at 55 degrees and sweeps 290 degrees clockwise to 125 degrees. That leaves a gap
// of 70 degrees centred on the top, through which the vertical line passes.
QPainterPath powerShape()
{
    QPainterPath arc;
    const QRectF box(9, 10, 30, 30);
    arc.arcMoveTo(box, 55);
    arc.arcTo(box, 55, -290);
    QPainterPath line;
    line.moveTo(24, 6);
    line.lineTo(24, 22);
    return strokedPath(arc, 5).united(strokedPath(line, 5));
}

// y grows downwards, so a falling level goes from y = 10 to y = 38. In the curved form each
// control point has the same y as the end next to it, which makes the curve leave and arrive
// level, with the steepest part between.
QPainterPath fadeCurve(bool falling, bool curved)
{
    QPainterPath line;
    const qreal startY = falling ? 10 : 38;
    const qreal endY = falling ? 38 : 10;
    line.moveTo(7, startY);
    if (curved)
        line.cubicTo(28, startY, 34, endY, 41, endY);
    else
        line.lineTo(41, endY);
    return line;
}

// Level over time, as the blend pictures show a track's volume.
void drawFadeAxes(QPainter &painter)
{
    painter.setPen(QPen(QColor(128, 128, 128, 160), 1.2));
    painter.drawLine(QPointF(5, 42), QPointF(43, 42));
    painter.drawLine(QPointF(5, 6), QPointF(5, 42));
}

QImage fadeIcon(bool curved, const Tint &tint)
{
    return drawOnGrid(48, 48, [&](QPainter &painter) {
        // The axes go first so that the curve lies over them. The curve's ends at x = 7 and 41
        // keep it between the axes' ends at 5 and 43.
        drawFadeAxes(painter);
        paintGlyph(painter, strokedPath(fadeCurve(true, curved), 4.5), tint);
    });
}

// One track stops dead and the next starts at full level.
QImage hardCutIcon()
{
    return drawOnGrid(48, 48, [](QPainter &painter) {
        drawFadeAxes(painter);
        // The two tracks are separate lines, the first dropping at x = 20 and the second rising at
        // x = 28. A single polyline would connect them along the bottom.
        QPainterPath cut = polylinePath({{7, 10}, {20, 10}, {20, 40}});
        cut.addPath(polylinePath({{28, 40}, {28, 10}, {41, 10}}));
        paintGlyph(painter, strokedPath(cut, 3.5), dimmed);
    });
}

QImage windowsIcon()
{
    return drawOnGrid(48, 48, [](QPainter &painter) {
        // Draws a window frame with its blue title bar, inset by 1.5 units so that the frame's
        // outline stays visible around it.
        const auto window = [&painter](const QRectF &frame) {
            paintGlyph(painter, roundedRectPath(frame, 2.5), neutral);
            painter.fillRect(QRectF(frame.left() + 1.5, frame.top() + 1.5, frame.width() - 3, 5), QColor(0x2a, 0x6f, 0xc0));
        };
        // The order decides which window is in front: the second covers the first where they
        // overlap, from x = 17 to 31 and from y = 20 to 26.
        window({17, 6, 25, 20});
        window({6, 20, 25, 21});
    });
}

QImage databaseLockIcon(bool locked)
{
    return drawOnGrid(48, 48, [locked](QPainter &painter) {
        paintGlyph(painter, cylinderShape(), blue);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 1.2));
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree. From 180 degrees, a positive sweep of 180
        // passes through the bottom, so only the front half of each ring appears. The boxes share
        // the left edge and width of cylinderShape and have to follow if it changes.
        painter.drawArc(QRectF(6, 14, 26, 10), 180 * 16, 180 * 16);
        painter.drawArc(QRectF(6, 23, 26, 10), 180 * 16, 180 * 16);
        paintGlyph(painter, padlockShape(locked, 0.55, {22, 21}), locked ? red : green);
    });
}

QImage headphonesIcon(const Tint &tint) { return glyphIcon(headphonesShape(), tint); }

QImage speakerIcon(bool on)
{
    return drawOnGrid(48, 48, [on](QPainter &painter) {
        paintGlyph(painter, speakerShape(), on ? amber : dimmed);
        if (on)
            paintGlyph(painter, speakerWavesShape(), amber);
    });
}

QImage checkBoxIcon(bool checked)
{
    return drawOnGrid(48, 48, [checked](QPainter &painter) {
        // Subtracting the inner square leaves a frame four units wide with a transparent middle,
        // so the view's background shows inside the box.
        const QPainterPath box = roundedRectPath({7, 7, 34, 34}, 5).subtracted(roundedRectPath({11, 11, 26, 26}, 3));
        paintGlyph(painter, box, checked ? neutral : dimmed);
        if (checked)
            paintGlyph(painter, checkShape(6), green);
    });
}

QImage gripImage()
{
    // This image is not square, so it is drawn in pixels without the grid. The five rows lie at y
    // = 6, 13, 20, 27 and 34; each dark dot is painted before the light one, which leaves a rim of
    // shadow at the lower right.
    QImage image = transparentImage(20, 40);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 5; ++row) {
        for (const qreal x : {6.0, 14.0}) {
            const QPointF centre(x, 6 + row * 7);
            painter.setBrush(QColor(0, 0, 0, 120));
            painter.drawEllipse(centre + QPointF(0.6, 0.8), 2.3, 2.3);
            painter.setBrush(QColor(0xd8, 0xda, 0xde));
            painter.drawEllipse(centre, 2.2, 2.2);
        }
    }
    return image;
}

// Five stars, `filled` of them lit; 128 x 26 as the rating column shows them.
QImage starsImage(int filled)
{
    QImage image = transparentImage(128, 26);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF star;
    // The ten corners alternate between the outer and inner radius, 36 degrees apart. As y points
    // down, -90 degrees is straight up, so the first corner is the upper tip at (0, -11.5).
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? 11.5 : 4.9;
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        star << QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    QPainterPath shape;
    shape.addPolygon(star);
    shape.closeSubpath();
    for (int i = 0; i < 5; ++i) {
        painter.save();
        // The centres lie at x = 13, 38.5, 64, 89.5 and 115, which leaves the same margin on both
        // sides of the 128 pixels. The gradient below is given relative to the star's own centre,
        // so each lit star is coloured alike.
        painter.translate(13 + i * 25.5, 14);
        // A value below 1 lights no star and one above 5 lights all five, so `filled` needs no
        // range check.
        if (i < filled) {
            QLinearGradient gold(0, -12, 0, 10);
            gold.setColorAt(0, QColor(0xff, 0xee, 0x9a));
            gold.setColorAt(1, QColor(0xf0, 0x9a, 0x10));
            painter.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 70));
            painter.fillPath(shape, gold);
            painter.strokePath(shape, QPen(QColor(0x7a, 0x4a, 0x00), 1.0));
        } else {
            painter.fillPath(shape, QColor(128, 128, 128, 50));
            painter.strokePath(shape, QPen(QColor(128, 128, 128, 190), 1.0));
        }
        painter.restore();
    }
    return image;
}

// The clock's tick face: twelve hour marks and sixty minute marks around a
// transparent middle, where the remaining-time sector shows through.
QImage clockFaceImage(const QColor &colour, qreal weight)
{
    QImage image = transparentImage(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin in the middle, each mark is described once, at the top, and brought to its
    // place by a turn of 6 degrees per minute. Every fifth one is longer and wider, as the hour
    // mark.
    painter.translate(128, 128);
    for (int minute = 0; minute < 60; ++minute) {
        const bool hour = minute % 5 == 0;
        const qreal width = (hour ? 9.0 : 3.5) * weight;
        const QRectF mark(-width / 2, -124, width, hour ? 26 : 12);
        painter.save();
        painter.rotate(minute * 6.0);
        painter.fillRect(mark.translated(1, 1.5), QColor(0, 0, 0, 110));
        painter.fillRect(mark, colour);
        painter.restore();
    }
    // The rim has a radius of 125. Even with the weight 1.35 its line is under 3.4 pixels wide and
    // ends below 127, so it is not cut off at the image's edge, 128 from the middle.
    painter.setPen(QPen(QColor(colour.red(), colour.green(), colour.blue(), 150), 2.5 * weight));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), 125, 125);
    return image;
}

// A clock hand pointing up from the middle of the image, with a short tail.
QImage clockHandImage()
{
    QImage image = transparentImage(128, 128);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hand's pivot is (64, 64), the exact middle of the image, so turning the picture about
    // its centre turns the hand about its hub. Moving these points or resizing the image must keep
    // that.
    const QPainterPath hand = polygonPath({{64, 4}, {70, 64}, {67, 86}, {61, 86}, {58, 64}});
    QLinearGradient fill(58, 0, 70, 0);
    fill.setColorAt(0, QColor(0xff, 0xfb, 0xee));
    fill.setColorAt(1, QColor(0xc8, 0xc4, 0xb8));
    painter.fillPath(hand, fill);
    painter.strokePath(hand, QPen(QColor(0, 0, 0, 170), 1.5));
    painter.setBrush(QColor(0x30, 0x30, 0x34));
    painter.setPen(QPen(QColor(0xff, 0xfb, 0xee), 2));
    painter.drawEllipse(QPointF(64, 64), 7, 7);
    return image;
}

// Knob angles run clockwise from straight down; (x, y) on an image with y down.
QPointF knobDirection(qreal angle)
{
    // An angle of 0 gives (0, 1), straight down; 90 gives (-1, 0), left; 180 gives (0, -1), up.
    // The result has length 1, so callers multiply it by a radius. Both the knob's mark and the
    // scale's ticks use it, which keeps them aligned.
    const qreal radians = qDegreesToRadians(angle);
    return {-qSin(radians), qCos(radians)};
}

// The volume knob: brushed metal with a ridged rim and its mark at the
// lowest position (35 degrees from straight down), smaller than the glow
// disc drawn under it so the glow rings it.
QImage volumeKnobImage()
{
    QImage image = transparentImage(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(128, 128);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(centre + QPointF(0, 4), 82, 82);

    // 48 ridges of 7.5 degrees fill the circle, and their even number lets the two colours
    // alternate without a seam. The slices reach to the centre, but the metal disc of radius 70
    // painted afterwards covers all except the rim out to 80.
    for (int ridge = 0; ridge < 48; ++ridge) {
        painter.save();
        painter.translate(centre);
        painter.rotate(ridge * 7.5);
        painter.setBrush(ridge % 2 ? QColor(0x3a, 0x3c, 0x42) : QColor(0x55, 0x58, 0x60));
        painter.drawPie(QRectF(-80, -80, 160, 160), 0, 7.5 * 16);
        painter.restore();
    }
    // The bright centre of the gradient is moved up and to the left of the knob's own centre, so
    // the metal looks lit from there.
    QRadialGradient metal(centre - QPointF(22, 28), 90);
    metal.setColorAt(0, QColor(0xf2, 0xf3, 0xf5));
    metal.setColorAt(0.55, QColor(0xa9, 0xad, 0xb4));
    metal.setColorAt(1, QColor(0x5b, 0x5f, 0x66));
    painter.setBrush(metal);
    painter.setPen(QPen(QColor(0x20, 0x22, 0x26), 2));
    painter.drawEllipse(centre, 70, 70);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.setBrush(Qt::NoBrush);
    for (int ring = 12; ring < 68; ring += 5)
        painter.drawEllipse(centre, ring, ring);

    // At 35 degrees the direction is about (-0.57, 0.82), so the mark points to the lower left.
    // The dark line of width 9 is drawn first and leaves a border of 2.5 pixels on each side of
    // the white one.
    const QPointF direction = knobDirection(35);
    painter.setPen(QPen(QColor(0x1a, 0x1a, 0x1e), 9, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + direction * 30, centre + direction * 60);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + direction * 30, centre + direction * 60);
    return image;
}

// The scale around the knob: ticks over its travel from 35 to 335 degrees
// on a veil that dims the coloured sector drawn beneath.
QImage volumeScaleImage()
{
    QImage image = transparentImage(256, 256);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(128, 128);
    QPainterPath veil = circlePath(centre, 124).subtracted(circlePath(centre, 98));
    painter.fillPath(veil, QColor(0, 0, 0, 70));
    // The 31 ticks run from 35 to 335 degrees in steps of 10, both ends included. Every fifth is a
    // major one, which gives seven: 35, 85, 135 and so on up to 335. The first matches the mark in
    // volumeKnobImage.
    for (int step = 0; step <= 30; ++step) {
        const qreal angle = 35 + step * 10;
        const bool major = step % 5 == 0;
        const QPointF direction = knobDirection(angle);
        const QPointF inner = centre + direction * (major ? 100 : 108);
        const QPointF outer = centre + direction * 123;
        painter.setPen(QPen(QColor(0, 0, 0, 140), major ? 6.5 : 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(inner + QPointF(0.8, 1.2), outer + QPointF(0.8, 1.2));
        painter.setPen(QPen(QColor(0xf4, 0xf3, 0xef), major ? 4.5 : 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(inner, outer);
    }
    return image;
}

// The glass over a level meter: segment gaps and a highlight at the left.
QImage meterGlassImage()
{
    QImage image = transparentImage(50, 200);
    QPainter painter(&image);
    // The pattern repeats every 8 pixels: 6 clear and 2 dark. The last gap begins at 198 and ends
    // exactly at the lower edge, 200. The highlight is painted afterwards and so runs over the
    // gaps as well.
    for (int y = 6; y < 200; y += 8)
        painter.fillRect(QRectF(0, y, 50, 2), QColor(0, 0, 0, 150));
    QLinearGradient shine(0, 0, 50, 0);
    shine.setColorAt(0, QColor(255, 255, 255, 40));
    shine.setColorAt(0.25, QColor(255, 255, 255, 110));
    shine.setColorAt(0.5, QColor(255, 255, 255, 10));
    shine.setColorAt(1, QColor(0, 0, 0, 60));
    painter.fillRect(image.rect(), shine);
    return image;
}

// The play head on the waveform bar: a bright line with a soft glow.
QImage playHeadImage()
{
    QImage image = transparentImage(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Glow, line and both triangles are centred on x = 32, the middle of the image. The outer
    // stops keep the same colour with an alpha of 0, so the glow loses only opacity towards its
    // edges.
    QLinearGradient glow(20, 0, 44, 0);
    glow.setColorAt(0, QColor(255, 220, 140, 0));
    glow.setColorAt(0.5, QColor(255, 220, 140, 130));
    glow.setColorAt(1, QColor(255, 220, 140, 0));
    painter.fillRect(QRectF(20, 0, 24, 64), glow);
    painter.fillRect(QRectF(30.5, 0, 3, 64), QColor(255, 255, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawPolygon(QPolygonF({{24, 0}, {40, 0}, {32, 9}}));
    painter.drawPolygon(QPolygonF({{24, 64}, {40, 64}, {32, 55}}));
    return image;
}

// Laid over the empty queue: an arrow into a tray inside a dashed frame.
QImage dropHereImage()
{
    QImage image = transparentImage(320, 200);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor mark(150, 150, 150, 60);
    painter.setPen(QPen(mark, 3, Qt::DashLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(12, 12, 296, 176), 16, 16);
    // From here on a unit is two pixels. The arrow's middle at x = 24 lands at 112 + 48 = 160, the
    // middle of the image. The frame is drawn before this, so its pen keeps its width of 3 pixels.
    painter.translate(112, 52);
    painter.scale(2, 2);
    // Flipping puts the tip at y = 43, and the shift by -6 lifts it to 37, clear of the tray's
    // upper edge at 44. The colour is translucent, so shapes that overlapped would show a darker
    // patch.
    painter.fillPath(flipped(upArrowShape()).translated(0, -6), mark);
    painter.fillPath(strokedPath(polylinePath({{4, 36}, {4, 46}, {44, 46}, {44, 36}}), 4), mark);
    return image;
}

// A spinning record with a warm glow: the evening's music.
void drawRecord(QPainter &painter, QPointF centre, qreal scale)
{
    // Painted from back to front: glow, disc, grooves, label, hole. Each radius is multiplied by
    // `scale`, but the painter itself is not scaled, so the groove lines stay one pixel wide at
    // any size. The glow fades to nothing at 140 * scale, which is the space a caller has to leave
    // around the centre.
    QRadialGradient glow(centre, 140 * scale);
    glow.setColorAt(0, QColor(255, 160, 60, 120));
    glow.setColorAt(1, QColor(255, 160, 60, 0));
    painter.setBrush(glow);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, 140 * scale, 140 * scale);

    painter.setBrush(QColor(0x15, 0x15, 0x18));
    painter.drawEllipse(centre, 105 * scale, 105 * scale);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(Qt::NoBrush);
    // The grooves have radii from 40 to 100 before scaling, between the label's edge at 34 and the
    // disc's at 105.
    for (int radius = 40; radius < 104; radius += 6)
        painter.drawEllipse(centre, radius * scale, radius * scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x5a, 0x2b));
    painter.drawEllipse(centre, 34 * scale, 34 * scale);
    painter.setBrush(QColor(0x10, 0x1a, 0x33));
    painter.drawEllipse(centre, 4 * scale, 4 * scale);
}

QImage drawSplash()
{
    // The image is not cleared first, because the gradient painted next covers every pixel; it has
    // to remain the first thing drawn.
    QImage image(520, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 0, image.height());
    background.setColorAt(0, QColor(0x10, 0x1a, 0x33));
    background.setColorAt(1, QColor(0x04, 0x07, 0x12));
    painter.fillRect(image.rect(), background);
    drawRecord(painter, {150, 150}, 1.0);

    // Text drawing needs the QGuiApplication that main creates. If this font family is not
    // installed, Qt substitutes another, and the text may then fit its rectangle differently.
    QFont title(QStringLiteral("DejaVu Sans"), 34, QFont::Bold);
    painter.setFont(title);
    painter.setPen(QColor(0xf4, 0xe9, 0xd8));
    painter.drawText(QRectF(270, 95, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvessa"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 12);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xe0, 0x9a, 0x6b));
    painter.drawText(QRectF(272, 150, 240, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("music for the dance evening"));
    return image;
}

// The program's logo, shown as the album picture while a track has none.
QImage drawLogo()
{
    QImage image = transparentImage(196, 196);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the scale 0.68 the glow reaches 95.2 pixels from the centre, just inside the 98 that half
    // the image offers.
    drawRecord(painter, {98, 98}, 0.68);
    return image;
}

// Pairs an output file with the function that draws it. Building the table draws nothing; `draw`
// runs only when main reaches the entry, and it may be a plain function or a lambda that supplies
// the arguments.
struct ImageEntry
{
    const char *fileName;
    std::function<QImage()> draw;
};

} // namespace

// Keeps the table below and the image names passed by the build in step: a name found on one side
// only ends the run with 1, as does a file that cannot be written. Wrong usage gives 2 and success
// 0. Files saved before an error stay in the output folder.
int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // Besides the program's own name, the folder and at least one image name are required.
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvessa_imagegen <output folder> <image names...>\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(output.absolutePath());
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);

    // A new picture needs an entry here and its name in the build's list. The names are compared
    // exactly, upper and lower case included, and QImage takes the file format from the extension.
    const ImageEntry images[] = {
        {"splash.png", drawSplash},
        {"corvessa196.png", drawLogo},

        // Transport: the player's large buttons, the tables' play and stop
        // marks, the pre-listen player's buttons and their hover pictures.
        {"player_play_g1.png", [] { return glyphIcon(playShape(), green, 96); }},
        {"player_pause_g1.png", [] { return glyphIcon(pauseShape(), green, 96); }},
        {"player_next_g1.png", [] { return glyphIcon(nextShape(), green, 96); }},
        {"player_stop_r1_64.png", [] { return glyphIcon(stopShape(), red, 96); }},
        {"player-play.png", [] { return glyphIcon(playShape(), green); }},
        {"player-pause.png", [] { return glyphIcon(pauseShape(), neutral); }},
        {"player-stop.png", [] { return glyphIcon(stopShape(), red); }},
        {"player-stop-x.png", [] { return glyphIcon(stopShape(), amber); }},
        {"media-play-5.png", [] { return badgeIcon(playShape().translated(2, 0), green); }},
        {"media-seek-forward-3.png", [] { return glyphIcon(seekForwardShape(), neutral); }},
        {"media-seek-forward-x.png", [] { return glyphIcon(seekForwardShape(), amber); }},
        {"media-skip-backward-3.png", [] { return glyphIcon(skipBackwardShape(), neutral); }},
        {"media-skip-backward-x.png", [] { return glyphIcon(skipBackwardShape(), amber); }},
        {"arrow32r.png", [] { return glyphIcon(upArrowShape(), red, 32); }},
        {"arrow24grey.png", [] { return glyphIcon(flipped(upArrowShape()), dimmed, 24); }},
        {"arrow32grey.png", [] { return glyphIcon(upArrowShape(), dimmed, 32); }},

        // Player strip and modes.
        {"hard.png", hardCutIcon},
        {"blend.png", [] {
             // The falling and the rising curve cross in the middle, so they are united into one
             // glyph with a single outline and a gradient over both.
             return glyphIcon(strokedPath(fadeCurve(true, true), 4.5).united(strokedPath(fadeCurve(false, true), 4.5)), amber);
         }},
        {"blend1.png", [] { return fadeIcon(false, amber); }},
        {"blend1off.png", [] { return fadeIcon(false, dimmed); }},
        {"blend2.png", [] { return fadeIcon(true, amber); }},
        {"blend2off.png", [] { return fadeIcon(true, dimmed); }},
        {"squeezeOff.png", [] { return glyphIcon(squeezeShape(), dimmed); }},
        {"squeezeOn.png", [] { return glyphIcon(squeezeShape(), green); }},
        {"icon-speaker.png", [] { return speakerIcon(false); }},
        {"icon-speaker-on.png", [] { return speakerIcon(true); }},
        {"T.png", [] { return glyphIcon(letterTShape(), dimmed); }},
        {"T_on.png", [] { return glyphIcon(letterTShape(), amber); }},
        {"fullscreen_g.png", [] { return glyphIcon(cornersShape(true), neutral); }},
        {"fullscreen_exit.png", [] { return glyphIcon(cornersShape(false), amber); }},
        {"application-exit-4.png", [] { return glyphIcon(powerShape(), red); }},
        {"trash_empty.png", [] { return glyphIcon(trashShape(), neutral); }},
        {"undo_24.png", [] { return glyphIcon(undoShape(), blue); }},
        {"redo_24.png", [] { return glyphIcon(mirrored(undoShape()), blue); }},
        {"grip.png", gripImage},
        {"drophere.png", dropHereImage},

        // Panels, windows and dialogs; the two small triangles also serve
        // the style sheets' combo and spin boxes.
        {"cog.png", [] { return glyphIcon(gearShape(), neutral); }},
        {"float.png", windowsIcon},
        {"quit.png", [] { return glyphIcon(crossShape(5.5), neutral); }},
        {"close-icon.png", [] { return badgeIcon(crossShape(5), dimmed); }},
        {"delete.png", [] { return glyphIcon(crossShape(7.5), red); }},
        {"cancel.png", [] { return badgeIcon(crossShape(5.5), red); }},
        {"ok.png", [] { return badgeIcon(checkShape(5.5), green); }},
        {"Error_h.png", [] { return badgeIcon(exclamationShape(), red); }},
        {"check_y.png", [] { return checkBoxIcon(true); }},
        {"check_n.png", [] { return checkBoxIcon(false); }},
        {"checkmark_b.png", [] { return glyphIcon(checkShape(6.5), blue); }},
        {"lock.png", [] { return glyphIcon(padlockShape(true), amber); }},
        {"unlock.png", [] { return glyphIcon(padlockShape(false), neutral); }},
        {"lockdb2.png", [] { return databaseLockIcon(true); }},
        {"unlockdb2.png", [] { return databaseLockIcon(false); }},
        {"pin-in-grey.png", [] { return glyphIcon(pinShape(0), dimmed); }},
        {"pin-off-grey.png", [] { return glyphIcon(pinShape(40), dimmed); }},
        {"headphones.png", [] { return headphonesIcon(neutral); }},
        {"headphones_b.png", [] { return headphonesIcon(blue); }},
        {"icon-lupe.png", [] { return glyphIcon(magnifierShape(), neutral); }},
        {"edit16.png", [] { return glyphIcon(pencilShape(), amber); }},
        {"exchange.png", [] { return glyphIcon(exchangeShape(), blue); }},
        {"triangle_gr.png", [] { return glyphIcon(flipped(triangleUpShape()), dimmed, 24); }},
        {"triangle_gr_up.png", [] { return glyphIcon(triangleUpShape(), dimmed, 24); }},
        {"movie.png", [] { return glyphIcon(filmShape(), blue); }},
        {"star_0.png", [] { return starsImage(0); }},
        {"star_1.png", [] { return starsImage(1); }},
        {"star_2.png", [] { return starsImage(2); }},
        {"star_3.png", [] { return starsImage(3); }},
        {"star_4.png", [] { return starsImage(4); }},
        {"star_5.png", [] { return starsImage(5); }},

        // The instrument panel.
        {"zf2_w.png", [] { return clockFaceImage(QColor(0xf6, 0xf6, 0xf2), 1.0); }},
        {"zf2_r.png", [] { return clockFaceImage(QColor(0xff, 0x2a, 0x1a), 1.35); }},
        {"zeiger3.png", clockHandImage},
        {"volknob.png", volumeKnobImage},
        {"rotscale_b.png", volumeScaleImage},
        {"peekbar.png", meterGlassImage},
        {"cursor.png", playHeadImage},
    };
    QStringList drawn;
    for (const ImageEntry &entry : images) {
        const QString name = QLatin1String(entry.fileName);
        drawn << name;
        // Checked before the image is drawn, so an entry unknown to the build stops the run
        // without leaving its file behind.
        if (!wanted.contains(name)) {
            std::fprintf(stderr, "%s is drawn but not in the build's image list\n", entry.fileName);
            return 1;
        }
        const QString path = output.filePath(name);
        if (!entry.draw().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The opposite check, possible only now that `drawn` holds every name of the table. A name
    // passed twice is accepted, as only its presence counts.
    for (const QString &name : std::as_const(wanted)) {
        if (!drawn.contains(name)) {
            std::fprintf(stderr, "%s is in the build's image list but not drawn\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
