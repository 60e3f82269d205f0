// The element model: defaults, outlines, transform tests, opacity, ancestor walks, lookup, copying
// and image loading with its folder rule.
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"
#include "svg/GVSVGParser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A failed parse marks the test as failed and prints the error, but the null document is still
// returned, so callers assert on it before going on.
GVSVGDocumentRef parse(const char *svg) {
    ns::Error error;
    auto document = GVSVGParser::parseData(QByteArray(svg), &error);
    EXPECT_TRUE(document) << error.description().toStdString();
    return document;
}

// Null when the identifier is missing and also when the element found has another type, so a
// result proves both the lookup and the type.
template <class T> std::shared_ptr<T> element(const GVSVGDocumentRef &document, const char *identifier) {
    return std::dynamic_pointer_cast<T>(document->elementWithIdentifier(QString::fromLatin1(identifier)));
}

// The rectangle has no size; it is only a concrete element to carry the parsed transform.
std::shared_ptr<GVSVGElement> withTransform(const char *text) {
    auto e = std::make_shared<GVSVGRect>();
    e->transform = GVSVGParser::parseTransformAttribute(QString::fromLatin1(text));
    return e;
}

// Encodes a small image in memory, which gives the loading test valid PNG data without a fixture
// file.
QByteArray pngBytes() {
    QImage image(2, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(GVSVGModel, Defaults) {
    GVSVGRect e;
    EXPECT_TRUE(e.drawsFill);
    EXPECT_FALSE(e.drawsStroke);
    EXPECT_EQ(e.strokeWidth, 1.0);
    EXPECT_EQ(e.opacity, 1.0);
    EXPECT_EQ(e.fillOpacity, 1.0);
    EXPECT_EQ(e.strokeOpacity, 1.0);
    EXPECT_FALSE(e.transform);
    GVSVGText t;
    EXPECT_EQ(t.fontFamily, "Times");
    EXPECT_EQ(t.fontSize, 16.0);
    EXPECT_EQ(t.fontWeight, "normal");
    EXPECT_EQ(t.fontStyle, "normal");
    EXPECT_EQ(t.textAnchor, "start");
    GVSVGTSpan span;
    // NaN stands for a position that was not given, which keeps it apart from an explicit 0. It
    // has to be tested with isnan, since NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(span.x) && std::isnan(span.dy));
    GVSVGLinearGradient linear;
    EXPECT_EQ(linear.x2, 1.0);
    GVSVGRadialGradient radial;
    EXPECT_EQ(radial.r, 0.5);
}

// A radius of 0 takes over the other one, so (4, 0) becomes (4, 4), and each is limited to half
// its side: (20, 20) in a 10 × 6 frame becomes (5, 3). The row (0, 5) lists 5 for y although 3 is
// the limit, because the expected path is built by a function that has to apply the same limit;
// the point checks below apply it with std::min.
TEST(GVSVGModel, RectangleCornerRadii) {
    struct Case {
        double rx, ry, expectX, expectY;
    } cases[] = {{0, 5, 5, 5}, {4, 0, 4, 4}, {4, 2, 4, 2}, {0, 0, 0, 0}, {20, 20, 5, 3}};
    for (const Case &c : cases) {
        GVSVGRect rect;
        rect.x = 1, rect.y = 2, rect.width = 10, rect.height = 6, rect.rx = c.rx, rect.ry = c.ry;
        const cg::Path path = *rect.bezierPath();
        const QRectF frame(1, 2, 10, 6);
        if (c.expectX == 0) {
            EXPECT_EQ(path, cg::Path::bezierPathWithRect(frame));
            EXPECT_EQ(path.elementCount(), 5);
        } else {
            EXPECT_EQ(path, cg::Path::bezierPathWithRoundedRect(frame, c.expectX, c.expectY))
                << c.rx << " " << c.ry;
            // The first move lies one (limited) x radius in from the left edge.
            EXPECT_EQ(path.element(0).points[0], QPointF(1 + std::min(c.expectX, 5.0), 2));
            // Element 2 is the first corner's curve and its last point is where the curve ends: on
            // the right edge, x = 1 + 10 = 11, one limited y radius below the top.
            EXPECT_EQ(path.element(2).points[2], QPointF(11, 2 + std::min(c.expectY, 3.0)));
        }
        // Rounding the corners must not shrink the outline: the curves still touch all four sides
        // of the frame.
        EXPECT_NEAR(path.bounds().width(), 10, 1e-9);
        EXPECT_NEAR(path.bounds().height(), 6, 1e-9);
    }
}

TEST(GVSVGModel, OvalsAndPolygons) {
    GVSVGCircle circle;
    circle.cx = 5, circle.cy = 6, circle.r = 2;
    const QRectF bounds = circle.bezierPath()->bounds();
    // Centre (5, 6) and radius 2 put the left edge at 5 - 2 = 3 and the bottom, with y growing
    // downwards, at 6 + 2 = 8.
    EXPECT_NEAR(bounds.left(), 3, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 8, 1e-9);
    const cg::Path oval = cg::Path::bezierPathWithOvalInRect(QRectF(0, 0, 4, 2));
    EXPECT_EQ(oval.elementCount(), 6); // move, four curves, close
    // An eighth of the whole is the middle of the first of four equal curves, at 45 degrees. The
    // vertical radius is 1 about y = 1, so y = 1 + sin 45° = 1 + sqrt(0.5).
    EXPECT_NEAR(oval.toQPainterPath().pointAtPercent(0.125).y(), 1 + std::sqrt(0.5), 2e-3);

    // A single point makes no outline, while two are enough. The polygon then has a move, a line
    // and a close, and the polyline stops after the line.
    GVSVGPolygon polygon;
    polygon.points = {QPointF(1, 1)};
    EXPECT_FALSE(polygon.bezierPath());
    GVSVGPolyline polyline;
    polyline.points = {QPointF(1, 1)};
    EXPECT_FALSE(polyline.bezierPath());
    polygon.points.append(QPointF(3, 4));
    polyline.points.append(QPointF(3, 4));
    EXPECT_EQ(polygon.bezierPath()->elementCount(), 3);
    EXPECT_EQ(polygon.bezierPath()->element(2).type, cg::PathElementType::Close);
    EXPECT_EQ(polyline.bezierPath()->elementCount(), 2);
    // The base element has no shape, so both forms of its outline are null rather than empty
    // paths.
    EXPECT_FALSE(GVSVGElement().bezierPath());
    EXPECT_FALSE(GVSVGElement().KLPath());
    EXPECT_TRUE(polygon.KLPath());
}

// Fixes what the model means by its terms. A rotation followed by an unequal scale counts as skew,
// and skewX counts as rotation too. A half turn counts as neither: its matrix has -1 twice on the
// diagonal and, like a plain scale, zeros beside it. The angle is reported for pure rotations only
// and is 0 otherwise.
TEST(GVSVGModel, TransformTests) {
    struct Case {
        const char *transform;
        bool rotation, skew, pure;
        double angle;
    } cases[] = {
        {"rotate(30)", true, false, true, 30}, {"rotate(30) scale(2 1)", true, true, false, 0},
        {"skewX(20)", true, true, false, 0},   {"rotate(180)", false, false, false, 0},
        {"scale(2)", false, false, false, 0},  {"rotate(-90)", true, false, true, -90},
    };
    for (const Case &c : cases) {
        const auto e = withTransform(c.transform);
        EXPECT_EQ(e->hasRotation(), c.rotation) << c.transform;
        EXPECT_EQ(e->hasSkew(), c.skew) << c.transform;
        EXPECT_EQ(e->isPureRotation(), c.pure) << c.transform;
        EXPECT_NEAR(e->rotationAngle(), c.angle, 1e-4) << c.transform;
    }
    // An element without a transform answers false to each test and yields no flipped transform,
    // which callers have to tell apart from an identity.
    GVSVGRect none;
    EXPECT_FALSE(none.hasRotation() || none.hasSkew() || none.isPureRotation());
    EXPECT_FALSE(none.orviaTransformForDocumentHeight(100));
}

TEST(GVSVGModel, TransformListComposition) {
    // translate(10) rotate(90) maps (1, 0) to (10, 1): the last function applies first.
    const QTransform t = *GVSVGParser::parseTransformAttribute(QStringLiteral("translate(10) rotate(90)"));
    // The rotation takes (1, 0) to (0, 1) and the translation moves that to (10, 1). In the
    // opposite order the result would be (0, 11).
    const QPointF p = t.map(QPointF(1, 0));
    EXPECT_NEAR(p.x(), 10, 1e-9);
    EXPECT_NEAR(p.y(), 1, 1e-9);
    // Rotation about a centre keeps the centre in place.
    const QTransform r = *GVSVGParser::parseTransformAttribute(QStringLiteral("rotate(33 10 20)"));
    EXPECT_NEAR(r.map(QPointF(10, 20)).x(), 10, 1e-5);
    EXPECT_NEAR(r.map(QPointF(10, 20)).y(), 20, 1e-5);
    // A null attribute gives no transform at all, not the identity.
    EXPECT_FALSE(GVSVGParser::parseTransformAttribute(QString()));
    // In y-up coordinates of a canvas 100 high, a translation down by 10 becomes one up by 10.
    const auto e = withTransform("translate(0 10)");
    // Traced for y = 50: measured from the top it is 100 - 50 = 50, the translation makes it 60,
    // and turned back it is 100 - 60 = 40.
    const QTransform flipped = *e->orviaTransformForDocumentHeight(100);
    EXPECT_NEAR(flipped.map(QPointF(3, 50)).y(), 40, 1e-9);
}

TEST(GVSVGModel, OpacityWalksAndLookup) {
    // The identifier "deep" occurs twice, on a circle two groups down and on a later rectangle
    // directly under the root. Their different types let the lookup below show which one was
    // found.
    auto document = parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
        <g id="outer"><rect id="dup" width="1" height="1"/>
          <g id="inner"><rect id="leaf" width="1" height="1" opacity="0.5" fill-opacity="0.5"/><circle id="deep" r="1"/></g></g>
        <rect id="deep" width="2" height="2"/></svg>)svg");
    ASSERT_TRUE(document);
    const auto leaf = element<GVSVGRect>(document, "leaf");
    ASSERT_TRUE(leaf);
    // Opacity and fill opacity multiply, 0.5 × 0.5 = 0.25; the ancestors have the default opacity
    // 1 and change nothing.
    EXPECT_DOUBLE_EQ(leaf->calculatedOpacity(), 0.25);
    auto group = std::make_shared<GVSVGGroup>();
    group->opacity = 0.5;
    auto rect = std::make_shared<GVSVGRect>();
    rect->opacity = 0.5, rect->fillOpacity = 0.5;
    // addChild has to set the child's parent link, since the group's opacity reaches the rectangle
    // through it: 0.5 × 0.5 × 0.5 = 0.125.
    group->addChild(rect);
    EXPECT_DOUBLE_EQ(rect->calculatedOpacity(), 0.125);
    QStringList up, down;
    // Both walks leave out the starting element. The root has no identifier, so the callbacks
    // record it as "root" to make its place in the order visible.
    leaf->walkAncestorsUp(
        [&](GVSVGElement &a) { up << (a.identifier.isEmpty() ? QStringLiteral("root") : a.identifier); });
    leaf->walkAncestorsDown(
        [&](GVSVGElement &a) { down << (a.identifier.isEmpty() ? QStringLiteral("root") : a.identifier); });
    EXPECT_EQ(up, QStringList({"inner", "outer", "root"}));
    EXPECT_EQ(down, QStringList({"root", "outer", "inner"}));
    // The deeper match in the earlier child wins over the later sibling.
    EXPECT_TRUE(element<GVSVGCircle>(document, "deep"));
    EXPECT_FALSE(document->elementWithIdentifier(QStringLiteral("missing")));
}

TEST(GVSVGModel, CopiesAreFreeAndDeep) {
    // The path refers to a gradient and a filter defined outside the group that is copied, so the
    // test can tell whether the copy shares them or gets its own.
    auto document = parse(R"svg(<svg xmlns="http://www.w3.org/2000/svg">
        <linearGradient id="g"><stop offset="0"/></linearGradient><filter id="f"><feOffset/></filter>
        <g id="group"><path id="p" d="M0 0 L5 5" fill="url(#g)" filter="url(#f)"/>
          <text id="t"><textPath href="#p">x</textPath></text></g></svg>)svg");
    ASSERT_TRUE(document);
    const auto group = element<GVSVGGroup>(document, "group");
    // Any object will do here; it is set only so that the copy can be seen to start without it.
    group->createdGraphic = std::make_shared<int>(1);
    const auto copy = std::dynamic_pointer_cast<GVSVGGroup>(group->copy());
    ASSERT_TRUE(copy);
    // The copy's root has no parent although the original sits in a document, while its children
    // point to the copy and not to the original group.
    EXPECT_FALSE(copy->parent.lock());
    EXPECT_FALSE(copy->createdGraphic);
    ASSERT_EQ(copy->children.size(), 2);
    for (const auto &child : copy->children)
        EXPECT_EQ(child->parent.lock(), copy);
    const auto original = element<GVSVGPathPath>(document, "p");
    const auto path = std::dynamic_pointer_cast<GVSVGPathPath>(copy->children[0]);
    // These compare pointers, so they ask for separate objects. They would also fail if both sides
    // were null, which proves that the references were resolved.
    EXPECT_NE(path->fillGradient, original->fillGradient);
    EXPECT_NE(path->filter, original->filter);
    // The copy parses its data text again rather than sharing the parsed path.
    ASSERT_TRUE(path->parsedPath);
    EXPECT_NE(path->parsedPath, original->parsedPath);
    EXPECT_EQ(path->bezierPath()->bounds(), original->bezierPath()->bounds());
    const auto text = std::dynamic_pointer_cast<GVSVGText>(copy->children[1]);
    ASSERT_EQ(text->textPaths.size(), 1);
    // A copied text path comes without its link back to a text.
    EXPECT_FALSE(text->textPaths[0]->parentText.lock());
    // The copy is made through the document itself and has to come back as a document, not as a
    // plain group.
    const auto docCopy = std::dynamic_pointer_cast<GVSVGDocument>(document->copy());
    ASSERT_TRUE(docCopy);
    EXPECT_EQ(docCopy->children.size(), document->children.size());
}

// Uses real files, since the folder rule depends on where a path really leads. The same valid PNG
// is written inside and outside the art folder, so a refusal of the outside file comes from its
// place and not from its contents.
TEST(GVSVGModel, ImageLoadingStaysInsideTheFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir(QStringLiteral("art"));
    QDir(dir.path()).mkdir(QStringLiteral("outside"));
    const QByteArray png = pngBytes();
    for (const char *name : {"art/pic ture.png", "art/sub.png", "outside/secret.png"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    // The link's own name lies inside the folder but its target does not, so a check of the path
    // text alone would let it through.
    QFile::link(dir.filePath(QStringLiteral("outside/secret.png")),
                dir.filePath(QStringLiteral("art/link.png")));
    // file.svg is never written: only the folder part of the base address matters.
    const QUrl base = QUrl::fromLocalFile(dir.filePath(QStringLiteral("art/file.svg")));

    // Blanks load both as they stand and percent-encoded, and base64 data may contain line breaks.
    // Data without a comma, or whose content is no image, fails. Absolute paths and file addresses
    // are refused even when they name a file inside the folder, as are network addresses, with or
    // without a scheme.
    struct Case {
        QString href;
        bool loads;
    } cases[] = {
        {QStringLiteral("pic ture.png"), true},
        {QStringLiteral("pic%20ture.png"), true},
        {QStringLiteral("./sub.png"), true},
        {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), true},
        {QStringLiteral("data:;base64,\n") + QString::fromLatin1(png.toBase64()).insert(8, u'\n'), true},
        {QStringLiteral("data:image/png;base64"), false},
        {QStringLiteral("data:,notanimage"), false},
        {QStringLiteral("../outside/secret.png"), false},
        {QStringLiteral("sub/../../outside/secret.png"), false},
        {QStringLiteral("link.png"), false},
        {dir.filePath(QStringLiteral("art/sub.png")), false},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("art/sub.png"))).toString(), false},
        {QStringLiteral("http://127.0.0.1:9/x.png"), false},
        {QStringLiteral("//127.0.0.1/x.png"), false},
        {QStringLiteral("missing.png"), false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        GVSVGImage image;
        image.href = c.href;
        LogCapture log;
        // Only the first 60 characters are shown on failure, because the data references hold a
        // whole image.
        EXPECT_EQ(bool(image.imageRelativeToURL(base)), c.loads) << c.href.left(60).toStdString();
    }
    GVSVGImage pasted;
    // The same file loads in the table above, so the empty base alone causes the refusal.
    pasted.href = QStringLiteral("sub.png");
    EXPECT_FALSE(pasted.imageRelativeToURL(QUrl())); // pasted data has no folder
}
