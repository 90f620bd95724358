#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>
#include <cstdlib>

// An SVG document as another program draws it: rsvg-convert (librsvg) on white. A null image
// and `error` saying why where the document is not well-formed XML or the renderer refuses it.
inline QImage renderSvg(const QByteArray &svg, QString &error)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        error = QStringLiteral("not well-formed XML, line %1: %2")
                    .arg(xml.lineNumber())
                    .arg(xml.errorString());
        return {};
    }
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) {
        error = QStringLiteral("rsvg-convert (librsvg2-bin) is not installed");
        return {};
    }
    QProcess process;
    process.start(rsvg,
                  {QStringLiteral("--format=png"), QStringLiteral("--background-color=white")});
    process.write(svg);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error =
            QStringLiteral("rsvg-convert: ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QImage image;
    if (!image.loadFromData(process.readAllStandardOutput(), "PNG")) {
        error = QStringLiteral("rsvg-convert wrote no PNG");
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels of `a` and `b` (of one size) in `area` whose colours lie further apart than
// `tolerance` (the sum over red, green and blue), and pixels where either is not white. With a
// `reach`, a pixel matches a pixel of the other picture as far away as that, in either direction:
// what two renderers smooth differently matches, a line drawn elsewhere or not at all does not.
struct PixelComparison
{
    int differing = 0;
    int inked = 0;
};

inline PixelComparison comparePixels(const QImage &a, const QImage &b, const QRect &area,
                                     int tolerance, int reach = 0)
{
    const auto near = [tolerance](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) <=
               tolerance;
    };
    const auto matched = [&](const QImage &in, int x, int y, QRgb colour) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const QPoint at(x + dx, y + dy);
                if (area.contains(at) && near(in.pixel(at), colour))
                    return true;
            }
        }
        return false;
    };
    PixelComparison result;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            result.inked += (p & 0xFFFFFF) != 0xFFFFFF || (q & 0xFFFFFF) != 0xFFFFFF;
            result.differing += !near(p, q) && (!matched(b, x, y, p) || !matched(a, x, y, q));
        }
    }
    return result;
}
