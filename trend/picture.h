#pragma once

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>
#include <optional>

class Chart;

enum class PictureFormat
{
    Png,
    Svg,
};

// The format a picture's file name asks for (.png or .svg, in any case), or nothing.
std::optional<PictureFormat> pictureFormatFor(const QString &path);

// The font of a picture that stands alone: a generic family, so that an SVG shows the same
// wherever it is opened.
QFont pictureFont();

// The chart as a picture of `size` pixels, drawn by the same code as the window: PNG bytes or an
// SVG document.
QByteArray drawPicture(const Chart &chart, const QSize &size, PictureFormat format,
                       const QFont &font, const QString &title);

// Writes a picture to the file the user named, whole or not at all (a name that stands for
// anything but a regular file is refused); false with `error` saying why.
bool writePicture(const QString &path, const QByteArray &bytes, QString &error);
