/*
 * Turns a chart into the bytes of a picture and writes such bytes to a file. Both formats go
 * through the same Chart::paint with the same area, font and title; only the paint device differs.
 * The bytes are built in memory, so drawing touches no file.
 */
#include "picture.h"

#include "chart.h"
#include "filesaver.h"
#include "svgpicture.h"
#include "trendmessages.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

// The screen's resolution that the window's pixels stand for; an SVG's size in millimetres
// follows from it.
constexpr int Dpi = 96;

} // namespace

std::optional<PictureFormat> pictureFormatFor(const QString &path)
{
    // Only what follows the last dot counts: "a.svg.PNG" is a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PictureFormat::Png;
    if (suffix == QLatin1String("svg"))
        return PictureFormat::Svg;
    return std::nullopt;
}

QFont pictureFont()
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    // In pixels rather than points, so the text's size does not hang on the device's resolution.
    font.setPixelSize(13);
    return font;
}

QByteArray drawPicture(const Chart &chart, const QSize &size, PictureFormat format,
                       const QFont &font, const QString &title)
{
    const QRect area(QPoint(0, 0), size);
    if (format == PictureFormat::Svg) {
        SvgPicture svg(size, Dpi);
        svg.setTitle(title);
        svg.setDescription(QCoreApplication::translate(
            "Picture", "Temperatures from a log of taven9-cli watch, drawn by taven9-trend"));
        {
            // The block ends the painter before the document is taken: the SVG engine hands its
            // document over only when painting ends.
            QPainter painter(&svg);
            painter.setFont(font);
            chart.paint(painter, area, title);
        }
        return svg.document();
    }
    QImage image(size, QImage::Format_RGB32);
    // Dots per metre, rounded to the nearest: 96 / 0.0254 is about 3779.53, which gives 3780.
    image.setDotsPerMeterX(int(Dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(Dpi / 0.0254 + 0.5));
    // A new QImage holds whatever was in its memory until it is filled.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        chart.paint(painter, area, title);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writePicture(const QString &path, const QByteArray &bytes, QString &error)
{
    FileFailure failure;
    if (FileSaver::saveFile(path, bytes, failure))
        return true;
    error = TrendMessages::pictureRefused(path, failure);
    return false;
}
