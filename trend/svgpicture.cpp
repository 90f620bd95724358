#include "svgpicture.h"

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Coordinates and lengths go to a hundredth of a pixel.
qint64 hundredths(double value)
{
    return std::isfinite(value) ? qint64(std::round(std::clamp(value, -1e9, 1e9) * 100)) : 0;
}

// A number of hundredths without trailing zeros, in the C locale's digits whatever the user's
// locale.
void appendHundredths(QByteArray &out, qint64 value)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    out += QByteArray::number(value / 100);
    const int fraction = int(value % 100);
    if (fraction == 0)
        return;
    out += '.';
    out += char('0' + fraction / 10);
    if (fraction % 10 != 0)
        out += char('0' + fraction % 10);
}

void appendNumber(QByteArray &out, double value)
{
    appendHundredths(out, hundredths(value));
}

void appendAttribute(QByteArray &out, const char *name, double value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendNumber(out, value);
    out += '"';
}

// Text as XML character data or as an attribute's value: the markup characters escaped, and what
// XML 1.0 cannot carry at all (control characters, a lone half of a surrogate pair, U+FFFE and
// U+FFFF) replaced by U+FFFD.
void appendEscaped(QByteArray &out, const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 0x20 || u == 0x9 || u == 0xA || u == 0xD) && !c.isSurrogate() &&
                             u != 0xFFFE && u != 0xFFFF;
        clean += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    for (const char b : clean.toUtf8()) {
        switch (b) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += b;
        }
    }
}

// A colour and, where it is not opaque, its opacity (times the painter's).
void appendPaint(QByteArray &out, const char *paint, const QColor &colour, double opacity)
{
    out += ' ';
    out += paint;
    out += "=\"";
    out += colour.name(QColor::HexRgb).toLatin1();
    out += '"';
    const double alpha = colour.alphaF() * opacity;
    if (alpha < 1) {
        out += ' ';
        out += paint;
        out += "-opacity=\"";
        out += QByteArray::number(std::round(std::max(alpha, 0.0) * 1000) / 1000, 'g', 3);
        out += '"';
    }
}

void appendPathData(QByteArray &out, const QPainterPath &path)
{
    const int count = path.elementCount();
    int start = 0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            out += 'M';
            start = i;
            break;
        case QPainterPath::LineToElement:
            out += 'L';
            break;
        case QPainterPath::CurveToElement:
            out += 'C';
            break;
        case QPainterPath::CurveToDataElement:
            out += ' ';
            break;
        }
        appendNumber(out, e.x);
        out += ' ';
        appendNumber(out, e.y);
        // A subpath that ends where it began is closed: its ends join rather than take caps.
        const bool last = i + 1 == count || path.elementAt(i + 1).isMoveTo();
        if (last && i > start && QPointF(e) == QPointF(path.elementAt(start)))
            out += 'Z';
    }
}

// A polyline as path data: the first point, then each step from the point before, which in a
// line of many short steps takes half the room of the points themselves. The steps are taken
// between the rounded points, so they add up to exactly the points written.
void appendPolylineData(QByteArray &out, const QPointF *points, int count)
{
    qint64 x = hundredths(points[0].x());
    qint64 y = hundredths(points[0].y());
    out += 'M';
    appendHundredths(out, x);
    out += ' ';
    appendHundredths(out, y);
    char command = 'M';
    // The command letter where it changes; otherwise a space, or the minus sign alone.
    const auto step = [&](char wanted, qint64 value) {
        if (command != wanted)
            out += wanted;
        else if (value >= 0)
            out += ' ';
        command = wanted;
        appendHundredths(out, value);
    };
    for (int i = 1; i < count; ++i) {
        const qint64 nx = hundredths(points[i].x());
        const qint64 ny = hundredths(points[i].y());
        const qint64 dx = nx - x;
        const qint64 dy = ny - y;
        x = nx;
        y = ny;
        if (dx == 0 && dy != 0) {
            step('v', dy);
        } else if (dy == 0) {
            step('h', dx);
        } else {
            step('l', dx);
            if (dy >= 0)
                out += ' ';
            appendHundredths(out, dy);
        }
    }
}

bool isGenericFamily(const QString &family)
{
    static const QStringList generic{QStringLiteral("serif"), QStringLiteral("sans-serif"),
                                     QStringLiteral("monospace"), QStringLiteral("cursive"),
                                     QStringLiteral("fantasy")};
    return generic.contains(family, Qt::CaseInsensitive);
}

// The font's families, then the generic family that its style hint names, so that a reader
// without the font shows one of the same kind.
QString fontFamilies(const QFont &font)
{
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    QStringList names;
    bool generic = false;
    for (QString family : families) {
        // Nothing that could end the name or the attribute.
        family.removeIf([](QChar c) {
            return c == u'"' || c == u'\'' || c == u'\\' || c == u';' ||
                   c.category() == QChar::Other_Control;
        });
        family = family.trimmed();
        if (family.isEmpty())
            continue;
        if (isGenericFamily(family)) {
            names << family.toLower();
            generic = true;
        } else {
            names << QLatin1Char('\'') + family + QLatin1Char('\'');
        }
    }
    if (!generic) {
        switch (font.styleHint()) {
        case QFont::Serif:
            names << QStringLiteral("serif");
            break;
        case QFont::TypeWriter:
        case QFont::Monospace:
            names << QStringLiteral("monospace");
            break;
        case QFont::Cursive:
            names << QStringLiteral("cursive");
            break;
        case QFont::Fantasy:
            names << QStringLiteral("fantasy");
            break;
        default:
            names << QStringLiteral("sans-serif");
        }
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// Writes the document as the painter draws. Each element inherits its paint from the group it
// stands in; a group lasts as long as the style of what is drawn stays the same, and a clip is a
// group around them.
class SvgPaintEngine : public QPaintEngine
{
public:
    explicit SvgPaintEngine(SvgPicture &picture)
        // Gradients, patterns and pens with a brush are what QPainter draws into an image for us.
        : QPaintEngine(PrimitiveTransform | PixmapTransform | AlphaBlend | PainterPaths |
                       Antialiasing | ConstantOpacity),
          m_picture(picture)
    {
    }

    bool begin(QPaintDevice *device) override;
    bool end() override;
    Type type() const override { return User; }
    void updateState(const QPaintEngineState &state) override;

    // The engine's own versions of the integer overloads hand the shapes on to these.
    void drawLines(const QLineF *lines, int count) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath &path) override;
    void drawEllipse(const QRectF &rect) override;
    void drawTextItem(const QPointF &p, const QTextItem &item) override;
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags flags) override;

private:
    bool stroked() const
    {
        return m_pen.style() != Qt::NoPen && m_pen.brush().style() != Qt::NoBrush;
    }
    bool filled() const { return m_brush.style() != Qt::NoBrush; }
    void appendTransform(QByteArray &style, bool alignStroke) const;
    const QByteArray &shapeStyle();
    void useStyle(const QByteArray &style);
    void closeGroup();
    void updateClip();
    void rect(double x, double y, double width, double height);
    void mappedRect(const QRectF &rect);
    void pathElement(const QPainterPath &path);

    SvgPicture &m_picture;
    QByteArray m_out;

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    bool m_antialiased = false;
    bool m_smoothImages = false;
    double m_opacity = 1;
    // A pen of pixels under a transform that scales: the shapes are drawn in the picture's own
    // coordinates rather than in a transformed group, so the pen stays one of pixels.
    bool m_toDevice = false;

    bool m_shapeStyleDirty = true;
    QByteArray m_shapeStyle;
    bool m_textStyleDirty = true;
    QFont m_textFont;
    QByteArray m_textStyle;

    bool m_inGroup = false;
    QByteArray m_groupStyle;
    bool m_clipped = false;
    QByteArray m_clipData;
    int m_clips = 0;
};

bool SvgPaintEngine::begin(QPaintDevice *)
{
    m_out.clear();
    m_pen = QPen();
    m_brush = QBrush();
    m_transform = QTransform();
    m_antialiased = false;
    m_smoothImages = false;
    m_opacity = 1;
    m_toDevice = false;
    m_shapeStyleDirty = true;
    m_textStyleDirty = true;
    m_inGroup = false;
    m_clipped = false;
    m_clipData.clear();
    m_clips = 0;

    const QSize size = m_picture.m_size;
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" "
             "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
    appendAttribute(m_out, "width", size.width());
    appendAttribute(m_out, "height", size.height());
    m_out += " viewBox=\"0 0 " + QByteArray::number(size.width()) + ' ' +
             QByteArray::number(size.height()) + '"';
    // Every space of a text counts: a text item may begin or end with one.
    m_out += " xml:space=\"preserve\">\n";
    if (!m_picture.m_title.isEmpty()) {
        m_out += "<title>";
        appendEscaped(m_out, m_picture.m_title);
        m_out += "</title>\n";
    }
    if (!m_picture.m_description.isEmpty()) {
        m_out += "<desc>";
        appendEscaped(m_out, m_picture.m_description);
        m_out += "</desc>\n";
    }
    return true;
}

bool SvgPaintEngine::end()
{
    closeGroup();
    if (m_clipped)
        m_out += "</g>\n";
    m_clipped = false;
    m_out += "</svg>\n";
    m_picture.m_document = m_out;
    m_out.clear();
    return true;
}

void SvgPaintEngine::updateState(const QPaintEngineState &state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyHints) {
        m_antialiased = state.renderHints().testFlag(QPainter::Antialiasing);
        m_smoothImages = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
    }
    if (flags & DirtyOpacity)
        m_opacity = state.opacity();
    if (flags & (DirtyPen | DirtyBrush | DirtyTransform | DirtyHints | DirtyOpacity))
        m_shapeStyleDirty = true;
    if (flags & (DirtyPen | DirtyTransform | DirtyOpacity))
        m_textStyleDirty = true;
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        updateClip();
}

void SvgPaintEngine::appendTransform(QByteArray &style, bool alignStroke) const
{
    // Without antialiasing, a line of an odd number of pixels fills the pixels to the right of
    // and below its points rather than half of those on either side: half a pixel further on.
    const double half = alignStroke ? 0.5 : 0;
    const QTransform &t = m_transform;
    if (t.type() <= QTransform::TxTranslate) {
        if (t.dx() + half == 0 && t.dy() + half == 0)
            return;
        style += " transform=\"translate(";
        appendNumber(style, t.dx() + half);
        style += ' ';
        appendNumber(style, t.dy() + half);
        style += ")\"";
        return;
    }
    style += " transform=\"matrix(";
    for (const double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        if (!style.endsWith('('))
            style += ' ';
        style += QByteArray::number(v, 'g', 6);
    }
    style += ")\"";
}

const QByteArray &SvgPaintEngine::shapeStyle()
{
    if (!m_shapeStyleDirty)
        return m_shapeStyle;
    m_shapeStyleDirty = false;
    QByteArray &style = m_shapeStyle;
    style.clear();
    const bool translateOnly = m_transform.type() <= QTransform::TxTranslate;
    // A width of 0 is a line of one pixel, whatever the transform.
    const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 1;
    const bool cosmetic = m_pen.isCosmetic() || m_pen.widthF() <= 0;
    m_toDevice = stroked() && cosmetic && !translateOnly;
    if (stroked()) {
        appendPaint(style, "stroke", m_pen.color(), m_opacity);
        if (width != 1)
            appendAttribute(style, "stroke-width", width);
        switch (m_pen.capStyle()) {
        case Qt::SquareCap:
            style += " stroke-linecap=\"square\"";
            break;
        case Qt::RoundCap:
            style += " stroke-linecap=\"round\"";
            break;
        default:
            break;
        }
        switch (m_pen.joinStyle()) {
        case Qt::BevelJoin:
            style += " stroke-linejoin=\"bevel\"";
            break;
        case Qt::RoundJoin:
            style += " stroke-linejoin=\"round\"";
            break;
        case Qt::MiterJoin:
        case Qt::SvgMiterJoin: {
            // A miter limit in the pen is how far the point may reach out from the join, in
            // widths; in SVG it is the miter's whole length against the width.
            const double limit =
                m_pen.joinStyle() == Qt::MiterJoin ? 2 * m_pen.miterLimit() : m_pen.miterLimit();
            if (limit != 4)
                appendAttribute(style, "stroke-miterlimit", std::max(limit, 1.0));
            break;
        }
        default:
            break;
        }
        if (m_pen.style() != Qt::SolidLine) {
            // The pen's dashes and gaps are in widths.
            const QList<qreal> pattern = m_pen.dashPattern();
            if (!pattern.isEmpty()) {
                style += " stroke-dasharray=\"";
                for (qsizetype i = 0; i < pattern.size(); ++i) {
                    if (i > 0)
                        style += ' ';
                    appendNumber(style, std::max(pattern[i], qreal(0)) * width);
                }
                style += '"';
                if (m_pen.dashOffset() != 0)
                    appendAttribute(style, "stroke-dashoffset", m_pen.dashOffset() * width);
            }
        }
    }
    if (filled())
        appendPaint(style, "fill", m_brush.color(), m_opacity);
    else
        style += " fill=\"none\"";
    if (!m_antialiased)
        style += " shape-rendering=\"crispEdges\"";
    if (!m_toDevice)
        appendTransform(style, !m_antialiased && stroked() && translateOnly &&
                                   std::lround(width) % 2 == 1);
    return style;
}

void SvgPaintEngine::useStyle(const QByteArray &style)
{
    if (m_inGroup && style == m_groupStyle)
        return;
    closeGroup();
    if (style.isEmpty())
        return;
    m_out += "<g";
    m_out += style;
    m_out += ">\n";
    m_groupStyle = style;
    m_inGroup = true;
}

void SvgPaintEngine::closeGroup()
{
    if (m_inGroup)
        m_out += "</g>\n";
    m_inGroup = false;
}

void SvgPaintEngine::updateClip()
{
    QPainter *p = painter();
    const bool clipped = p && p->hasClipping();
    QByteArray data;
    bool evenOdd = false;
    if (clipped) {
        // In the picture's own coordinates, so that a later transform leaves it where it is.
        const QPainterPath path = p->combinedTransform().map(p->clipPath());
        appendPathData(data, path);
        evenOdd = path.fillRule() == Qt::OddEvenFill;
    }
    if (clipped == m_clipped && data == m_clipData)
        return;
    closeGroup();
    if (m_clipped)
        m_out += "</g>\n";
    m_clipped = clipped;
    m_clipData = data;
    if (!clipped)
        return;
    const QByteArray id = "clip" + QByteArray::number(++m_clips);
    // An empty clip path shows nothing, as a painter clipped to nothing draws nothing.
    m_out += "<clipPath id=\"" + id + "\">";
    if (!data.isEmpty()) {
        m_out += "<path";
        if (evenOdd)
            m_out += " clip-rule=\"evenodd\"";
        m_out += " d=\"" + data + "\"/>";
    }
    m_out += "</clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
}

void SvgPaintEngine::drawLines(const QLineF *lines, int count)
{
    if (count <= 0 || !stroked())
        return;
    useStyle(shapeStyle());
    m_out += "<path d=\"";
    for (int i = 0; i < count; ++i) {
        const QLineF line = m_toDevice ? m_transform.map(lines[i]) : lines[i];
        m_out += 'M';
        appendNumber(m_out, line.x1());
        m_out += ' ';
        appendNumber(m_out, line.y1());
        m_out += 'L';
        appendNumber(m_out, line.x2());
        m_out += ' ';
        appendNumber(m_out, line.y2());
    }
    m_out += "\"/>\n";
}

void SvgPaintEngine::rect(double x, double y, double width, double height)
{
    // SVG takes no negative sizes.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    m_out += "<rect";
    appendAttribute(m_out, "x", x);
    appendAttribute(m_out, "y", y);
    appendAttribute(m_out, "width", width);
    appendAttribute(m_out, "height", height);
    m_out += "/>\n";
}

void SvgPaintEngine::drawRects(const QRectF *rects, int count)
{
    if (count <= 0 || (!stroked() && !filled()))
        return;
    useStyle(shapeStyle());
    for (int i = 0; i < count; ++i) {
        if (m_toDevice)
            mappedRect(rects[i]);
        else
            rect(rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
    }
}

void SvgPaintEngine::mappedRect(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect);
    pathElement(m_transform.map(path));
}

void SvgPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    const bool polyline = mode == PolylineMode;
    if (count <= 0 || (!stroked() && (polyline || !filled())))
        return;
    useStyle(shapeStyle());
    if (m_toDevice) {
        QPolygonF mapped;
        mapped.reserve(count);
        for (int i = 0; i < count; ++i)
            mapped << m_transform.map(points[i]);
        m_toDevice = false;
        drawPolygon(mapped.constData(), count, mode);
        m_toDevice = true;
        return;
    }
    if (polyline) {
        // A polyline is never filled.
        m_out += filled() ? "<path fill=\"none\" d=\"" : "<path d=\"";
        appendPolylineData(m_out, points, count);
        m_out += "\"/>\n";
        return;
    }
    // A polygon is filled by the rule the painter was given.
    m_out += mode == OddEvenMode && filled() ? "<polygon fill-rule=\"evenodd\"" : "<polygon";
    m_out += " points=\"";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            m_out += ' ';
        appendNumber(m_out, points[i].x());
        m_out += ',';
        appendNumber(m_out, points[i].y());
    }
    m_out += "\"/>\n";
}

void SvgPaintEngine::drawPath(const QPainterPath &path)
{
    if (path.isEmpty() || (!stroked() && !filled()))
        return;
    useStyle(shapeStyle());
    pathElement(m_toDevice ? m_transform.map(path) : path);
}

void SvgPaintEngine::pathElement(const QPainterPath &path)
{
    m_out += "<path";
    if (path.fillRule() == Qt::OddEvenFill && filled())
        m_out += " fill-rule=\"evenodd\"";
    m_out += " d=\"";
    appendPathData(m_out, path);
    m_out += "\"/>\n";
}

void SvgPaintEngine::drawEllipse(const QRectF &rect)
{
    if (!stroked() && !filled())
        return;
    useStyle(shapeStyle());
    const QRectF r = rect.normalized();
    if (m_toDevice) {
        QPainterPath path;
        path.addEllipse(r);
        pathElement(m_transform.map(path));
        return;
    }
    m_out += "<ellipse";
    appendAttribute(m_out, "cx", r.center().x());
    appendAttribute(m_out, "cy", r.center().y());
    appendAttribute(m_out, "rx", r.width() / 2);
    appendAttribute(m_out, "ry", r.height() / 2);
    m_out += "/>\n";
}

void SvgPaintEngine::drawTextItem(const QPointF &p, const QTextItem &item)
{
    const QString text = item.text();
    if (text.isEmpty() || !stroked())
        return;
    const QFont font = item.font();
    if (m_textStyleDirty || font != m_textFont) {
        m_textStyleDirty = false;
        m_textFont = font;
        QByteArray &style = m_textStyle;
        style.clear();
        // Text is painted in the pen's colour, and not outlined.
        appendPaint(style, "fill", m_pen.color(), m_opacity);
        style += " font-family=\"";
        appendEscaped(style, fontFamilies(font));
        style += '"';
        const double pixels =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_picture.m_dpi / 72.0;
        appendAttribute(style, "font-size", pixels);
        const int weight = std::clamp((font.weight() + 50) / 100 * 100, 100, 900);
        if (weight != 400)
            style += " font-weight=\"" + QByteArray::number(weight) + '"';
        if (font.style() == QFont::StyleItalic)
            style += " font-style=\"italic\"";
        else if (font.style() == QFont::StyleOblique)
            style += " font-style=\"oblique\"";
        appendTransform(style, false);
    }
    useStyle(m_textStyle);
    m_out += "<text";
    appendAttribute(m_out, "x", p.x());
    appendAttribute(m_out, "y", p.y());
    const QTextItem::RenderFlags flags = item.renderFlags();
    if (flags & (QTextItem::Underline | QTextItem::Overline | QTextItem::StrikeOut)) {
        QByteArrayList lines;
        if (flags & QTextItem::Underline)
            lines << "underline";
        if (flags & QTextItem::Overline)
            lines << "overline";
        if (flags & QTextItem::StrikeOut)
            lines << "line-through";
        m_out += " text-decoration=\"" + lines.join(' ') + '"';
    }
    m_out += '>';
    appendEscaped(m_out, text);
    m_out += "</text>\n";
}

void SvgPaintEngine::drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr)
{
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
}

void SvgPaintEngine::drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                               Qt::ImageConversionFlags)
{
    const QRect part = sr.toAlignedRect().intersected(image.rect());
    if (part.isEmpty() || r.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!(part == image.rect() ? image : image.copy(part)).save(&buffer, "PNG"))
        return;
    QByteArray style;
    appendTransform(style, false);
    useStyle(style);
    m_out += "<image";
    appendAttribute(m_out, "x", r.x());
    appendAttribute(m_out, "y", r.y());
    appendAttribute(m_out, "width", r.width());
    appendAttribute(m_out, "height", r.height());
    if (m_opacity < 1)
        appendAttribute(m_out, "opacity", m_opacity);
    // Scaled without smoothing, an image keeps its pixels.
    if (!m_smoothImages)
        m_out += " image-rendering=\"optimizeSpeed\"";
    m_out += " preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
    m_out += png.toBase64();
    m_out += "\"/>\n";
}

SvgPicture::SvgPicture(const QSize &size, int dpi)
    : m_size(size), m_dpi(dpi > 0 ? dpi : 96), m_engine(std::make_unique<SvgPaintEngine>(*this))
{
}

SvgPicture::~SvgPicture() = default;

QPaintEngine *SvgPicture::paintEngine() const
{
    return m_engine.get();
}

int SvgPicture::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        return int(std::lround(m_size.width() * 25.4 / m_dpi));
    case PdmHeightMM:
        return int(std::lround(m_size.height() * 25.4 / m_dpi));
    case PdmNumColors:
        return std::numeric_limits<int>::max();
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
