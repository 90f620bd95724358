#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class SvgPaintEngine;

// A paint device whose drawing becomes an SVG 1.1 document: what a QPainter draws on it (lines,
// polylines, polygons, rectangles, paths, ellipses, text and images) with its pen, brush, font,
// transform, clip and antialiasing. Text stays text, in the painter's font family and size, so
// that a reader can search and copy it. Elements that share a style share a group, which keeps a
// chart of many lines small.
class SvgPicture : public QPaintDevice
{
public:
    // A picture of `size` pixels, which stand for `dpi` dots an inch (fonts given in points are
    // sized by it).
    explicit SvgPicture(const QSize &size, int dpi = 96);
    ~SvgPicture() override;

    void setTitle(const QString &title) { m_title = title; }
    void setDescription(const QString &description) { m_description = description; }

    // The document, once the painter has ended.
    const QByteArray &document() const { return m_document; }

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class SvgPaintEngine;

    QSize m_size;
    int m_dpi;
    QString m_title;
    QString m_description;
    QByteArray m_document;
    std::unique_ptr<SvgPaintEngine> m_engine;
};
