// Draws the program's images at build time, so every picture in the
// resources is our own. Usage: corvessa_imagegen <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

QImage drawSplash()
{
    QImage image(520, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 0, image.height());
    background.setColorAt(0, QColor(0x10, 0x1a, 0x33));
    background.setColorAt(1, QColor(0x04, 0x07, 0x12));
    painter.fillRect(image.rect(), background);

    // A spinning record with a warm glow: the evening's music.
    const QPointF centre(150, 150);
    QRadialGradient glow(centre, 140);
    glow.setColorAt(0, QColor(255, 160, 60, 120));
    glow.setColorAt(1, QColor(255, 160, 60, 0));
    painter.setBrush(glow);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, 140, 140);

    painter.setBrush(QColor(0x15, 0x15, 0x18));
    painter.drawEllipse(centre, 105, 105);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1));
    painter.setBrush(Qt::NoBrush);
    for (int radius = 40; radius < 104; radius += 6)
        painter.drawEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x5a, 0x2b));
    painter.drawEllipse(centre, 34, 34);
    painter.setBrush(QColor(0x10, 0x1a, 0x33));
    painter.drawEllipse(centre, 4, 4);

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

struct ImageEntry
{
    const char *fileName;
    std::function<QImage()> draw;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvessa_imagegen <output folder>\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(output.absolutePath());

    const ImageEntry images[] = {
        {"splash.png", drawSplash},
    };
    for (const ImageEntry &entry : images) {
        const QString path = output.filePath(QLatin1String(entry.fileName));
        if (!entry.draw().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
