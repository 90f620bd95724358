/*
 * Draws test pictures through QPainter onto an SvgPicture and checks the document that comes out.
 * One data-driven test runs the same drawing function twice, once on a raster image and once on
 * the SVG picture, renders the SVG text back to pixels and compares the two within a tolerance set
 * per drawing. Another test reads the document as XML and compares its coordinates and texts
 * exactly, which a tolerance on pixels could not do. A drawing runs on a fresh painter each time,
 * so it must set up its own state and give the same result on both runs.
 */
#include "svgpicture.h"
#include "svgrender.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter &)>;

// Shared by the image and the SVG picture, since the pixel comparison needs both results in the
// same size.
const QSize Size(240, 160);

QImage drawImage(const Drawing &draw)
{
    QImage image(Size, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the fill gives the drawing a known white ground.
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QByteArray drawSvg(const Drawing &draw, const QString &title = {})
{
    SvgPicture svg(Size);
    svg.setTitle(title);
    {
        // The inner block ends the painter before document() is called, so the document is read
        // when painting has finished.
        QPainter painter(&svg);
        draw(painter);
    }
    return svg.document();
}

QFont textFont()
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    // A size in pixels does not depend on the resolution that a paint device reports, as one in
    // points would.
    font.setPixelSize(16);
    return font;
}

// The points of a path's data, absolute, in hundredths of a pixel: M, L, H, V and their
// relative forms, as the writer uses them.
QList<QPoint> pathPoints(const QString &data)
{
    // Example: "M1,2l0.5,-1" gives (100, 200), then 50 and -100 are added to it for (150, 100).
    QList<QPoint> points;
    // Separators simply fail to match, and a minus sign or a second decimal point starts a new
    // number: "10-20" is 10 and -20, "1.5.5" is 1.5 and .5. Exponents are not understood.
    static const QRegularExpression token(QStringLiteral("[MLHVmlhv]|-?[0-9]*\\.?[0-9]+"));
    QChar command;
    QList<long> numbers;
    long x = 0;
    long y = 0;
    // Applies the collected numbers to the command before them, so it runs when the next letter
    // arrives. On the first letter there are no numbers yet and nothing happens.
    auto flush = [&] {
        const bool relative = command.isLower();
        const QChar c = command.toUpper();
        // One letter may be followed by several sets of numbers, as in "L1 2 3 4"; each set gives
        // a point.
        for (qsizetype i = 0; i < numbers.size();) {
            if (c == u'H') {
                // H and V move one coordinate and keep the other, so they too give a full point.
                x = relative ? x + numbers[i] : numbers[i];
                i += 1;
            } else if (c == u'V') {
                y = relative ? y + numbers[i] : numbers[i];
                i += 1;
            } else {
                x = relative ? x + numbers[i] : numbers[i];
                // Takes the numbers in pairs, so M and L need an even count of them.
                y = relative ? y + numbers[i + 1] : numbers[i + 1];
                i += 2;
            }
            points << QPoint(int(x), int(y));
        }
        // x and y are kept for the next relative command, but the numbers must go, or they would
        // be applied again.
        numbers.clear();
    };
    for (const QRegularExpressionMatch &m : token.globalMatch(data)) {
        const QString t = m.captured();
        if (t.front().isLetter()) {
            flush();
            command = t.front();
        } else {
            // Rounded to whole hundredths before any adding, so that relative steps sum up without
            // floating-point drift: 0.37 becomes 37.
            numbers << std::lround(t.toDouble() * 100);
        }
    }
    // No letter follows the last command, so its numbers are still waiting here.
    flush();
    return points;
}

} // namespace

class TestTrendSvg : public QObject
{
    Q_OBJECT

private slots:
    // What a painter draws on the SVG picture, drawn again by another renderer from the
    // document, is what the same painter draws on an image: pens (widths, caps, joins, dashes,
    // cosmetic or not), brushes with alpha, fill rules, paths, clips, transforms, opacity, text
    // and images.
    void drawsWhatAnImageDraws_data()
    {
        QTest::addColumn<Drawing>("draw");
        QTest::addColumn<double>("allowed"); // of the inked pixels, the share that may differ

        // The lambda is wrapped in Drawing because a data row takes values of exactly the column's
        // type.
        QTest::newRow("aliased lines, 1 to 3 pixels, square caps") << Drawing([](QPainter &p) {
            for (int w = 1; w <= 3; ++w) {
                p.setPen(QPen(Qt::black, w));
                p.drawLine(10, 10 + 20 * w, 200, 10 + 20 * w);
                p.drawLine(20 + 40 * w, 80, 20 + 40 * w, 150);
            }
            // Width 0 is a cosmetic pen, one pixel wide under any transform.
            p.setPen(QPen(Qt::darkBlue, 0));
            p.drawRect(QRect(5, 5, 230, 150));
        }) << 0.02;
        QTest::newRow("antialiased polyline, wide, round and miter joins") << Drawing([](QPainter
                                                                                             &p) {
            p.setRenderHint(QPainter::Antialiasing);
            const QPointF points[] = {{10, 140}, {60, 20}, {110, 130}, {160, 30}, {225, 120}};
            QPen pen(QColor(0xD5, 0x5E, 0x00), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.drawPolyline(points, 5);
            pen.setColor(QColor(0x00, 0x72, 0xB2));
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setCapStyle(Qt::FlatCap);
            // The painter keeps its own copy of the pen, so changes to the variable count from the
            // next setPen.
            p.setPen(pen);
            p.translate(0, 20);
            p.drawPolyline(points, 3);
        }) << 0.05;
        QTest::newRow("dashes in pen widths, cosmetic and wide, an offset")
            << Drawing([](QPainter &p) {
                   QPen pen(Qt::black, 1);
                   pen.setCosmetic(true);
                   pen.setCapStyle(Qt::FlatCap);
                   // Dash lengths are in pen widths: 6 on and 3 off here, 24 and 12 pixels once
                   // the width is 4. Flat caps keep the dashes from growing into the gaps.
                   pen.setDashPattern({6, 3});
                   p.setPen(pen);
                   p.drawLine(10, 20, 230, 20);
                   pen.setWidth(4);
                   p.setPen(pen);
                   p.drawLine(10, 50, 230, 50);
                   // Also in pen widths: 3 at width 4 starts the pattern 12 pixels in.
                   pen.setDashOffset(3);
                   p.setPen(pen);
                   p.drawLine(10, 80, 230, 80);
                   pen.setStyle(Qt::DotLine);
                   p.setPen(pen);
                   p.drawLine(10, 110, 230, 110);
               })
            << 0.03;
        QTest::newRow("polygons: odd-even, winding, an outline") << Drawing([](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            // The outline crosses itself, so the fill rules differ in the middle: odd-even leaves
            // it empty, winding fills it.
            const QPoint star[] = {{60, 10}, {90, 140}, {10, 55}, {110, 55}, {30, 140}};
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(QColor(0x00, 0x9E, 0x73));
            p.drawPolygon(star, 5, Qt::OddEvenFill);
            p.translate(120, 0);
            p.setPen(Qt::NoPen);
            p.drawPolygon(star, 5, Qt::WindingFill);
        }) << 0.04;
        QTest::newRow("rectangles with alpha over each other") << Drawing([](QPainter &p) {
            p.fillRect(QRect(10, 10, 120, 90), QColor(0xCC, 0x79, 0xA7, 90));
            // Overlaps the first rectangle in x 70 to 130 and y 50 to 100, where the colour
            // depends on alpha and on drawing order.
            p.fillRect(QRect(70, 50, 150, 100), QColor(0x00, 0x72, 0xB2, 140));
            p.setPen(QPen(QColor(0, 0, 0, 128), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(40, 30, 100, 60));
        }) << 0.01;
        QTest::newRow("a path: curves, a closed and an open subpath") << Drawing([](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            // The curve stays open: its fill is closed by a straight edge, but its stroke ends in
            // caps. The triangle is closed and has a join at each corner.
            QPainterPath path;
            path.moveTo(20, 80);
            path.cubicTo(60, -20, 120, 180, 200, 40);
            path.moveTo(40, 150);
            path.lineTo(120, 100);
            path.lineTo(200, 150);
            path.closeSubpath();
            p.setPen(QPen(Qt::darkRed, 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(QColor(0xE6, 0x9F, 0x00));
            p.drawPath(path);
        }) << 0.05;
        QTest::newRow("an ellipse") << Drawing([](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(QColor(0x56, 0xB4, 0xE9));
            p.drawEllipse(QRectF(20, 20, 200, 110));
        }) << 0.05;
        QTest::newRow("clipped to a rectangle, then to a path") << Drawing([](QPainter &p) {
            p.setClipRect(QRect(30, 20, 120, 80));
            p.fillRect(QRect(0, 0, 240, 160), QColor(0x00, 0x9E, 0x73));
            QPainterPath circle;
            circle.addEllipse(QRectF(120, 50, 100, 100));
            // Replaces the rectangular clip rather than intersecting it, so the part of the circle
            // right of x = 150 is filled too.
            p.setClipPath(circle);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRect(0, 0, 240, 160), QColor(0xD5, 0x5E, 0x00));
            // The line at y = 155 lies outside both clips and would vanish if either were still in
            // force.
            p.setClipping(false);
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(0, 155, 240, 155);
        }) << 0.03;
        QTest::newRow("rotated and scaled, a cosmetic pen and a scaled one")
            << Drawing([](QPainter &p) {
                   p.setRenderHint(QPainter::Antialiasing);
                   // The last transform applies first: points are scaled, then rotated, then moved
                   // to the centre. The corner (-30, -30) is scaled to (-90, -45).
                   p.translate(120, 80);
                   p.rotate(30);
                   p.scale(3, 1.5);
                   QPen cosmetic(Qt::black, 1);
                   cosmetic.setCosmetic(true);
                   p.setPen(cosmetic);
                   p.drawRect(QRectF(-30, -30, 60, 60));
                   // This pen scales with the drawing: width 2 across a line along x becomes 2 *
                   // 1.5 = 3 pixels, while the cosmetic pen stays at 1.
                   p.setPen(QPen(Qt::blue, 2));
                   p.drawLine(QLineF(-30, 0, 30, 0));
               })
            << 0.06;
        QTest::newRow("the painter's opacity") << Drawing([](QPainter &p) {
            p.setOpacity(0.4);
            p.fillRect(QRect(20, 20, 200, 120), Qt::black);
            // Sets the opacity anew; it does not multiply with the earlier 0.4.
            p.setOpacity(0.7);
            p.setPen(QPen(Qt::red, 6));
            p.drawLine(20, 80, 220, 80);
        }) << 0.01;
        QTest::newRow("text in the font's family and pixel size") << Drawing([](QPainter &p) {
            p.setFont(textFont());
            p.setPen(QColor(0x30, 0x30, 0x30));
            p.drawText(QPoint(10, 40), QStringLiteral("station 2, 24.5 °C"));
            QFont bold = textFont();
            bold.setPixelSize(24);
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(QColor(0x00, 0x72, 0xB2));
            // Placed by alignment in a rectangle, where the other two texts are placed by their
            // baseline.
            p.drawText(QRect(10, 60, 220, 40), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("10:42:07"));
            p.setFont(textFont());
            p.drawText(QPoint(10, 130), QStringLiteral("站 2 超时"));
            // (The glyphs' edges are smoothed a little differently.)
        }) << 0.3;
        QTest::newRow("an image") << Drawing([](QPainter &p) {
            // Red and green grow along x and y, up to 234 and 232, and blue alternates from pixel
            // to pixel, so a shift or a swap of axes changes the colours.
            QImage image(40, 30, QImage::Format_RGB32);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x)
                    image.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) % 2 ? 255 : 0));
            }
            p.drawImage(QPoint(20, 20), image);
            // (The other renderer always smooths a scaled image.)
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Enlarges a 20 by 15 part of the image six times in both directions.
            p.drawImage(QRect(100, 40, 120, 90), image, QRect(10, 5, 20, 15));
        }) << 0.02;
    }

    void drawsWhatAnImageDraws()
    {
        QFETCH(Drawing, draw);
        QFETCH(double, allowed);
        const QImage drawn = drawImage(draw);
        const QByteArray svg = drawSvg(draw);
        QString error;
        const QImage rendered = renderSvg(svg, error);
        QVERIFY2(!rendered.isNull(), qPrintable(error));
        QCOMPARE(rendered.size(), Size);
        const PixelComparison c = comparePixels(drawn, rendered, rendered.rect(), 120);
        // The pictures are saved before the checks below, because a failed QVERIFY2 leaves the
        // function at once. The row's name becomes part of the file name, with each run of other
        // characters turned into a hyphen.
        if (c.differing > allowed * c.inked) {
            const QString name =
                QString::fromLatin1(QTest::currentDataTag())
                    .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
            drawn.save(QDir::temp().filePath(QStringLiteral("svg-%1-drawn.png").arg(name)));
            rendered.save(QDir::temp().filePath(QStringLiteral("svg-%1-rendered.png").arg(name)));
            QFile file(QDir::temp().filePath(QStringLiteral("svg-%1.svg").arg(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write(svg);
        }
        // Without ink the next check would compare 0 with 0 and pass on an empty picture.
        QVERIFY2(c.inked > 0, "nothing drawn");
        QVERIFY2(c.differing <= allowed * c.inked,
                 qPrintable(
                     QStringLiteral("%1 of %2 inked pixels differ").arg(c.differing).arg(c.inked)));
    }

    // Points reach the document to a hundredth of a pixel, however many steps a line takes;
    // every text reaches it as itself, markup characters and all, and what XML cannot hold
    // becomes U+FFFD, in the picture's title and in its texts alike.
    void keepsPointsAndTextExactly()
    {
        QList<QPointF> line;
        // Every third point is lowered by half a hundredth, so coordinates also fall near the edge
        // between two rounded values.
        for (int i = 0; i < 500; ++i)
            line << QPointF(3 + i * 0.37, 80 + 60 * std::sin(i / 7.0) - (i % 3 == 0 ? 0.005 : 0));
        // Negative coordinates, points outside the picture, and a vertical and a horizontal
        // segment, which may be written as V and H.
        line << QPointF(-20.25, -0.5) << QPointF(-20.25, 7) << QPointF(300, 7);
        // U+0001 is not allowed in XML, and 0xD800 is half a surrogate pair, left unpaired by the
        // space after it. U+1F321 is a complete pair and must survive.
        const QString odd = QStringLiteral("<a href=\"x\">&amp; 'b'</a>") + QChar(0x01) +
                            QChar(0xD800) + QStringLiteral(" \U0001F321 end ");
        const QByteArray svg = drawSvg(
            [&](QPainter &p) {
                p.setPen(QPen(Qt::black, 1));
                p.drawPolyline(line.constData(), int(line.size()));
                p.setFont(textFont());
                p.drawText(QPointF(5, 30), odd);
            },
            odd);

        QXmlStreamReader xml(svg);
        QString title;
        QString text;
        QList<QPoint> points;
        // The points of every path element are collected, so an extra path in the document would
        // make the count below fail.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("title"))
                title = xml.readElementText();
            else if (xml.name() == QLatin1String("text"))
                text += xml.readElementText();
            else if (xml.name() == QLatin1String("path"))
                points += pathPoints(xml.attributes().value(QLatin1String("d")).toString());
        }
        // atEnd() is also true after an error, so a malformed document would end the loop just as
        // a complete one does.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

        // Compared first, so that the index below is valid in both lists.
        QCOMPARE(points.size(), line.size());
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QPoint expected(int(std::lround(line[i].x() * 100)),
                                  int(std::lround(line[i].y() * 100)));
            // Whole hundredths are compared without tolerance; an error that built up over the 503
            // points would show here.
            QVERIFY2(points[i] == expected,
                     qPrintable(QStringLiteral("point %1: (%2, %3), not (%4, %5)")
                                    .arg(i)
                                    .arg(points[i].x())
                                    .arg(points[i].y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
        }

        // Each character that cannot be held is replaced by its own U+FFFD, hence two in a row.
        // The markup is compared unescaped, since the XML reader has already resolved the
        // entities.
        const QString expected =
            QStringLiteral("<a href=\"x\">&amp; 'b'</a>") + QChar(QChar::ReplacementCharacter) +
            QChar(QChar::ReplacementCharacter) + QStringLiteral(" \U0001F321 end ");
        QCOMPARE(title, expected);
        // The painter may hand the text over in runs; together they are the text.
        QCOMPARE(text, expected);
    }
};

// Creates the application object before the tests run; Qt needs one for fonts and text.
QTEST_MAIN(TestTrendSvg)
#include "tst_trend_svg.moc"
