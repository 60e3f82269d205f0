/*
 * Tests the readers of two archive formats, both of which give plain QVariant values and refuse
 * anything outside a fixed set of classes. Keyed archives are property lists whose objects refer
 * to each other by index; the tests write them with the archiver or assemble the table by hand to
 * make broken ones. Typed streams are sequential, so the StreamBuilder calls must follow the exact
 * order in which the reader expects types, classes and values. Colours, paths, text and images are
 * read only when the ArchiveReadLimits passed in admit them. A failure anywhere makes the whole
 * value invalid and fills the error.
 */
#include "ns/KeyedArchive.h"
#include "TypedStreamTestSupport.h"
#include "ns/PropertyList.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cstring>
#include <gtest/gtest.h>

using ns::ArchivedColor;
using ns::ArchiveReadLimits;
using ns::KeyedArchive;
using ns::PropertyListUID;
using ns::TypedStream;

namespace {

// A reference is an index into the "$objects" list, where entry 0 is the "$null" marker.
QVariant uid(quint64 v) {
    return QVariant::fromValue(PropertyListUID{v});
}

// Wraps the objects in a keyed archive's outer dictionary without checking any reference, so the
// tests can build tables that an archiver would not write.
QByteArray archive(const QVariantList &objects, const QVariantMap &top) {
    return ns::PropertyList::dataWithPropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                              {"$version", qint64(100000)},
                                                              {"$objects", objects},
                                                              {"$top", top}},
                                                  ns::PropertyList::Format::Binary);
}

QVariantMap classEntry(const QString &name) {
    return {{"$classname", name}, {"$classes", QVariantList{name, "NSObject"}}};
}

} // namespace

TEST(KeyedArchive, PlainValuesRoundTrip) {
    const QVariant values[] = {
        QString("text"),
        QString("$null"),
        QString(),
        qint64(-7),
        3.25,
        true,
        QByteArray("\0\x01", 2),
        QVariantList{},
        QVariantMap{},
        QVariantMap{{"list", QVariantList{qint64(1), "two", QVariantList{false, QVariantMap{{"k", 2.5}}}}},
                    {"data", QByteArray("abc")},
                    {"nested", QVariantMap{{"deeper", QVariantMap{{"x", "y"}}}}}},
    };
    // The list includes the text "$null", which must come back as text although the same word
    // marks null in the object table, and bytes that begin with zero, which need an explicit
    // length.
    for (const QVariant &value : values) {
        const QByteArray data = KeyedArchive::archivedDataWithRootObject(value);
        ASSERT_FALSE(data.isEmpty()) << value.typeName();
        EXPECT_TRUE(KeyedArchive::isKeyedArchive(data));
        const QVariantMap plist = ns::PropertyList::propertyListWithData(data).toMap();
        EXPECT_EQ(plist.value("$archiver").toString(), "NSKeyedArchiver");
        EXPECT_EQ(plist.value("$version").toLongLong(), 100000);
        ns::Error error;
        EXPECT_EQ(KeyedArchive::unarchivedRootObject(data, {}, &error), value)
            << value.typeName() << " " << error.localizedDescription().toStdString();
    }
    // A date is not among the supported values, and the archiver reports that by returning no
    // data.
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(QDateTime::currentDateTimeUtc()).isEmpty());
}

// Every kind of number archives as a number and reads back as the property list's: a Boolean stays a
// Boolean (never 1 or 0), integers of any width read back as 64-bit integers, floats as doubles.
TEST(KeyedArchive, NumbersOfEveryKindRoundTripAndBooleansStayBooleans) {
    struct Case {
        QVariant value;
        QVariant back;
    };
    // Each case pairs an input with the exact type and value expected back. 4000000000 does not
    // fit a signed 32-bit integer, so it would turn negative if it were narrowed on the way.
    const Case cases[] = {
        {true, true},
        {false, false},
        {int(-3), qint64(-3)},
        {uint(4000000000u), qint64(4000000000)},
        {QVariant::fromValue(short(-12)), qint64(-12)},
        {QVariant::fromValue(static_cast<unsigned short>(65535)), qint64(65535)},
        {QVariant::fromValue(static_cast<signed char>(-5)), qint64(-5)},
        {QVariant::fromValue(static_cast<unsigned char>(200)), qint64(200)},
        {QVariant::fromValue(long(-9)), qint64(-9)},
        {qint64(1) << 40, qint64(1) << 40},
        {1.5f, 1.5},
        {0.25, 0.25},
    };
    for (const Case &c : cases) {
        const QByteArray data = KeyedArchive::archivedDataWithRootObject(QVariantList{c.value});
        ASSERT_FALSE(data.isEmpty()) << c.value.typeName();
        const QVariantList back = KeyedArchive::unarchivedRootObject(data).toList();
        ASSERT_EQ(back.size(), 1) << c.value.typeName();
        // The types are compared separately because two QVariants of different numeric types can
        // compare equal, which would hide a Boolean that came back as 1.
        EXPECT_EQ(back[0].metaType(), c.back.metaType()) << c.value.typeName();
        EXPECT_EQ(back[0], c.back) << c.value.typeName();
        // Top-level values are stored beside the object table and not in it, so the same numbers
        // are tried there as well.
        const QVariantMap top = KeyedArchive::unarchivedTopLevelValues(
            KeyedArchive::archivedDataWithTopLevelValues({{"n", c.value}}));
        EXPECT_EQ(top.value("n").metaType(), c.back.metaType()) << "top level " << c.value.typeName();
        EXPECT_EQ(top.value("n"), c.back) << "top level " << c.value.typeName();
    }
}

TEST(KeyedArchive, ColoursOnlyWhenAdmitted) {
    const ArchivedColor rgb{ArchivedColor::Model::RGB, true, {0.25, 0.5, 0.75, 1}};
    // A white colour has two components where RGB has four, so the count must follow the model.
    const ArchivedColor white{ArchivedColor::Model::White, false, {0.3, 0.5}};
    for (const ArchivedColor &color : {rgb, white}) {
        const QByteArray data =
            KeyedArchive::archivedDataWithRootObject(QVariantList{QVariant::fromValue(color)});
        ArchiveReadLimits colors;
        colors.admitColors = true;
        const QVariantList back = KeyedArchive::unarchivedRootObject(data, colors).toList();
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].value<ArchivedColor>(), color);
        // With the default limits, one colour inside the list makes the whole list unreadable; the
        // colour is not just left out.
        EXPECT_FALSE(KeyedArchive::unarchivedRootObject(data).isValid());
    }
}

TEST(KeyedArchive, FlatTopLevelValues) {
    const QByteArray data = KeyedArchive::archivedDataWithTopLevelValues(
        {{"v", 1}, {"r", 0.5}, {"icc", QByteArray("profile")}, {"name", "n"}});
    // The raw property list is inspected to show that these values sit directly under "$top" and
    // not as references into "$objects".
    const QVariantMap top = ns::PropertyList::propertyListWithData(data).toMap().value("$top").toMap();
    EXPECT_EQ(top.value("v"), QVariant(qint64(1)));
    EXPECT_EQ(top.value("r"), QVariant(0.5));
    EXPECT_EQ(top.value("icc"), QVariant(QByteArray("profile")));
    // The flag starts as false, so the call has to set it. The returned map alone could not tell a
    // failure from an archive with no values.
    bool ok = false;
    const QVariantMap back = KeyedArchive::unarchivedTopLevelValues(data, {}, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.value("name"), QVariant("n"));
    EXPECT_EQ(back.value("v").toLongLong(), 1);
}

TEST(KeyedArchive, RefusesCraftedArchives) {
    const QVariant arrayClass = classEntry("NSArray");
    // In "cycle", entry 1 is an array that contains entry 1; in "indirect cycle", entries 1 and 2
    // contain each other. Reference 99 points past a table of three entries. The remaining cases
    // break the root, the class or the container itself.
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"cycle",
         archive({"$null", QVariantMap{{"NS.objects", QVariantList{uid(1)}}, {"$class", uid(2)}}, arrayClass},
                 {{"root", uid(1)}})},
        {"indirect cycle",
         archive({"$null", QVariantMap{{"NS.objects", QVariantList{uid(2)}}, {"$class", uid(3)}},
                  QVariantMap{{"NS.objects", QVariantList{uid(1)}}, {"$class", uid(3)}}, arrayClass},
                 {{"root", uid(1)}})},
        {"reference out of range",
         archive(
             {"$null", QVariantMap{{"NS.objects", QVariantList{uid(99)}}, {"$class", uid(2)}}, arrayClass},
             {{"root", uid(1)}})},
        {"root out of range", archive({"$null"}, {{"root", uid(5)}})},
        {"class out of range",
         archive({"$null", QVariantMap{{"NS.objects", QVariantList{}}, {"$class", uid(9)}}},
                 {{"root", uid(1)}})},
        {"class not allowed",
         archive({"$null", QVariantMap{{"$class", uid(2)}}, classEntry("NSWindow")}, {{"root", uid(1)}})},
        {"colour not admitted",
         archive({"$null",
                  QVariantMap{{"NSColorSpace", 1}, {"NSRGB", QByteArray("1 0 0")}, {"$class", uid(2)}},
                  classEntry("NSColor")},
                 {{"root", uid(1)}})},
        {"not an archive",
         ns::PropertyList::dataWithPropertyList(QVariantMap{{"a", 1}}, ns::PropertyList::Format::Binary)},
        {"garbage", QByteArray("bplist00 garbage")},
    };
    // 10 000 nested arrays, each the only element of the one before.
    {
        // The marker is entry 0 and the class entry 1, so array i sits at i + 2 and refers to i +
        // 3. The first is entry 2, which is the root, and the last is entry 10001, which is empty.
        QVariantList objects{"$null", arrayClass};
        const int levels = 10000;
        for (int i = 0; i < levels; ++i) {
            const QVariantList child = i + 1 < levels ? QVariantList{uid(quint64(i + 3))} : QVariantList{};
            objects << QVariantMap{{"NS.objects", child}, {"$class", uid(1)}};
        }
        const QByteArray deep = archive(objects, {{"root", uid(2)}});
        ASSERT_FALSE(deep.isEmpty());
        ns::Error error;
        EXPECT_FALSE(KeyedArchive::unarchivedRootObject(deep, {}, &error).isValid());
        // The code shows that the nesting limit stopped the read. The references themselves are
        // all valid here, so no other check would catch this archive.
        EXPECT_EQ(error.code(), KeyedArchive::LimitError);
    }
    for (const Case &c : cases) {
        ASSERT_FALSE(c.data.isEmpty()) << c.name;
        ns::Error error;
        EXPECT_FALSE(KeyedArchive::unarchivedRootObject(c.data, {}, &error).isValid()) << c.name;
        // An invalid result alone is not enough: callers also need an error to report.
        EXPECT_FALSE(error.isNull()) << c.name;
    }
}

TEST(KeyedArchive, SharedReferencesCannotExpandWithoutBound) {
    // Each level is an array holding the level below twice: 2^40 leaves if expanded naively.
    QVariantList objects{"$null", classEntry("NSArray"), "leaf"};
    for (int i = 0; i < 40; ++i) {
        const quint64 below = quint64(objects.size() - 1);
        objects << QVariantMap{{"NS.objects", QVariantList{uid(below), uid(below)}}, {"$class", uid(1)}};
    }
    const QByteArray data = archive(objects, {{"root", uid(quint64(objects.size() - 1))}});
    const QVariant value = KeyedArchive::unarchivedRootObject(data);
    ASSERT_TRUE(value.isValid()); // decoded objects are shared, not copied
    // Only the outer list is looked at, since walking every path down to the leaves would take the
    // 2^40 steps that sharing avoids.
    EXPECT_EQ(value.toList().size(), 2);
}

// ---- typed streams, assembled by hand from the format's structure ----

namespace {

ArchiveReadLimits withColors() {
    ArchiveReadLimits limits;
    limits.admitColors = true;
    return limits;
}

} // namespace

TEST(TypedStream, CalibratedRGBColourDecodes) {
    // Each type string announces the values after it: "c" one small integer, here the number for
    // calibrated RGB, and "ffff" four floats.
    StreamBuilder b;
    b.text("@")
        .object("NSColor")
        .text("c")
        .integer(1)
        .text("ffff")
        .real(0.25f)
        .real(0.5f)
        .real(1.0f)
        .real(0.75f)
        .end();
    ns::Error error;
    const QVariant value = TypedStream::unarchivedRootObject(b.data(), withColors(), &error);
    ASSERT_TRUE(value.isValid()) << error.localizedDescription().toStdString();
    const ArchivedColor color = value.value<ArchivedColor>();
    EXPECT_EQ(color.model, ArchivedColor::Model::RGB);
    EXPECT_TRUE(color.calibrated);
    // These fractions are exact in binary, so widening from float to double leaves them equal
    // without a tolerance.
    EXPECT_EQ(color.components, (std::vector<double>{0.25, 0.5, 1.0, 0.75}));
    EXPECT_FALSE(TypedStream::unarchivedRootObject(b.data()).isValid()); // colours not admitted
}

TEST(TypedStream, ArrayOfThreeDictionariesOfStringsDecodes) {
    StreamBuilder b;
    // The count comes before the elements, so the reader expects exactly three objects after this
    // line.
    b.text("@").object("NSMutableArray").text("i").integer(3);
    QVariantList expected;
    for (int i = 0; i < 3; ++i) {
        b.text("@").object("NSDictionary").text("i").integer(1);
        // The value contains a letter outside ASCII, which shows that strings are read as UTF-8.
        const QByteArray key = "key" + QByteArray::number(i), value = "välue " + QByteArray::number(i);
        b.text("@").string(key).text("@").string(value).end();
        expected << QVariantMap{{QString(key), QString::fromUtf8(value)}};
    }
    b.end();
    ns::Error error;
    EXPECT_EQ(TypedStream::unarchivedRootObject(b.data(), {}, &error), QVariant(expected))
        << error.localizedDescription().toStdString();
}

TEST(TypedStream, NumbersDataAndSharedObjects) {
    StreamBuilder b;
    b.text("@").object("NSArray").text("i").integer(4);
    // A number carries its own type: the text "i" is data that names the encoding, and the next
    // "i" announces the value. 300 does not fit in a single byte, so the longer integer form is
    // used too.
    b.text("@").object("NSNumber").text("*").text("i").text("i").integer(300).end();
    // The double is written by hand as a 0x83 byte followed by its eight bytes in the machine's
    // own order.
    b.text("@").object("NSNumber").text("*").text("d").text("d").raw(QByteArray("\x83", 1));
    const double d = 2.5;
    char raw[8];
    std::memcpy(raw, &d, 8);
    b.raw(QByteArray(raw, 8)).end();
    // The length stands twice, once as the integer 3 and once inside the type "[3c]".
    b.text("@").object("NSData").text("i").integer(3).text("[3c]").raw("xyz").end();
    b.text("@").reference(3); // the first number again (entries: array, its class, NSObject, number)
    b.end();
    ns::Error error;
    const QVariant value = TypedStream::unarchivedRootObject(b.data(), {}, &error);
    ASSERT_TRUE(value.isValid()) << error.localizedDescription().toStdString();
    const QVariantList list = value.toList();
    ASSERT_EQ(list.size(), 4);
    // The reference yields the number read first and still counts as one of the four elements.
    EXPECT_EQ(list[3], list[0]);
    EXPECT_EQ(list[0].toLongLong(), 300);
    EXPECT_EQ(list[1].toDouble(), 2.5);
    EXPECT_EQ(list[2].toByteArray(), QByteArray("xyz"));
}

TEST(TypedStream, RefusesOtherClassesAndDamage) {
    StreamBuilder other;
    other.text("@").object("NSWindow").text("+").integer(1).raw("x").end();
    EXPECT_FALSE(TypedStream::unarchivedRootObject(other.data()).isValid());

    // An array naming another class inside makes the whole value absent.
    StreamBuilder nested;
    // The count of 2 is correct and the first element is readable, so only the class of the second
    // can cause the refusal.
    nested.text("@").object("NSArray").text("i").integer(2).text("@").string("ok");
    nested.text("@").object("NSAttributedString").end().end();
    EXPECT_FALSE(TypedStream::unarchivedRootObject(nested.data()).isValid());

    // An array that refers to itself.
    StreamBuilder cycle;
    // Entry 0 is the array itself, which is still being read when the reference is met.
    cycle.text("@").object("NSArray").text("i").integer(1).text("@").reference(0).end();
    ns::Error error;
    EXPECT_FALSE(TypedStream::unarchivedRootObject(cycle.data(), {}, &error).isValid());
    EXPECT_FALSE(error.isNull());

    StreamBuilder good;
    good.text("@").string("hello");
    ASSERT_EQ(TypedStream::unarchivedRootObject(good.data()), QVariant("hello"));
    // Cuts the stream at each length from 0 to one byte short of the whole. No beginning of it may
    // pass as a complete value, for instance as a shorter string.
    for (qsizetype n = 0; n < good.data().size(); ++n)
        EXPECT_FALSE(TypedStream::unarchivedRootObject(good.data().left(n)).isValid()) << n;
    EXPECT_FALSE(TypedStream::unarchivedRootObject("typedstream").isValid());
}

TEST(TypedStream, DamagedDataFailsCleanly) {
    // A stream and a keyed archive damaged at random: any answer but a crash (run under the sanitizers).
    StreamBuilder b;
    b.text("@").object("NSMutableArray").text("i").integer(2);
    b.text("@").object("NSDictionary").text("i").integer(1).text("@").string("k").text("@").string("v").end();
    b.text("@").object("NSColor").text("c").integer(3).text("ff").real(0.5f).real(1).end();
    b.end();
    const QByteArray keyed = KeyedArchive::archivedDataWithRootObject(
        QVariantMap{{"list", QVariantList{qint64(1), "two", QByteArray("3")}}, {"n", 2.5}});
    // A fixed seed makes the same damage on each run, so a crash can be repeated.
    QRandomGenerator random(18);
    // Both readers get both damaged inputs, so each also meets data of the other format.
    for (const QByteArray &good : {b.data(), keyed}) {
        for (int i = 0; i < 300; ++i) {
            QByteArray bad = good;
            // Changes one to four bytes per copy. A position can be hit twice and a new byte can
            // equal the old one, so a copy may stay whole, and no result is asserted.
            for (int k = 0; k < 1 + i % 4; ++k)
                bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
            TypedStream::unarchivedRootObject(bad, withColors());
            KeyedArchive::unarchivedRootObject(bad, withColors());
        }
    }
    // The undamaged stream must decode, otherwise the loop above would only have tested early
    // refusals.
    EXPECT_TRUE(TypedStream::unarchivedRootObject(b.data(), withColors()).isValid());
}

namespace {

ns::ArchiveReadLimits withPaths() {
    ns::ArchiveReadLimits limits;
    limits.admitPaths = true;
    return limits;
}

// A path of a move and a curve, then a line attribute; `kind` replaces the curve's kind.
QByteArray pathStream(qint64 kind = 2, const QByteArray &curveType = "cffffff") {
    StreamBuilder b;
    b.text("@").object("NSBezierPath").text("i").integer(2);
    b.text("cff").integer(0).real(1).real(2);
    b.text(curveType).integer(kind).real(3).real(4).real(5).real(6).real(7).real(8);
    b.text("f").real(1.5);
    return b.end().data();
}

} // namespace

TEST(TypedStream, PathsDecodeOnlyWhenAdmittedAndWithTheirPointCounts) {
    ns::Error error;
    const QVariant value = TypedStream::unarchivedRootObject(pathStream(), withPaths(), &error);
    // The type is asserted before value<>() is called, as that would quietly return a default path
    // for any other type.
    ASSERT_EQ(value.metaType(), QMetaType::fromType<ns::ArchivedPath>())
        << error.localizedDescription().toStdString();
    const ns::ArchivedPath path = value.value<ns::ArchivedPath>();
    ASSERT_EQ(path.elements.size(), 2u);
    EXPECT_EQ(path.elements[0].points, (std::vector<QPointF>{{1, 2}}));
    EXPECT_EQ(path.elements[1].kind, ns::ArchivedPath::Kind::Curve);
    // The points keep their order in the stream: two control points, then the end point.
    EXPECT_EQ(path.elements[1].points, (std::vector<QPointF>{{3, 4}, {5, 6}, {7, 8}}));
    EXPECT_FALSE(TypedStream::unarchivedRootObject(pathStream()).isValid());
    // A line with three points, an unknown kind, a type that is not kind and points: damage.
    EXPECT_FALSE(TypedStream::unarchivedRootObject(pathStream(1), withPaths()).isValid());
    EXPECT_FALSE(TypedStream::unarchivedRootObject(pathStream(9), withPaths()).isValid());
    // The type string promises integers, so the kind and the number of values look right and only
    // the type is wrong.
    EXPECT_FALSE(TypedStream::unarchivedRootObject(pathStream(2, "ciiiiii"), withPaths()).isValid());
    const QByteArray good = pathStream();
    // The later cuts fall after both elements are complete. The path must still be refused then,
    // because its end is missing.
    for (qsizetype n = 20; n < good.size(); ++n)
        EXPECT_FALSE(TypedStream::unarchivedRootObject(good.left(n), withPaths()).isValid()) << n;
}

namespace {

ns::ArchiveReadLimits withTextAndImages() {
    ns::ArchiveReadLimits limits;
    limits.admitText = true;
    limits.admitColors = true;
    limits.admitImages = true;
    return limits;
}

// Two runs over "Hello world": the first dictionary (font and colour) for "Hello ", a second (colour
// only) for "world".
QByteArray twoRunText() {
    // Each run is a length and a dictionary number, and a number used for the first time is
    // followed by its dictionary. The lengths 6 and 5 add up to the 11 characters of the text.
    StreamBuilder b;
    b.text("@").object("NSMutableAttributedString").text("@").string("Hello world");
    b.text("iI").integer(6).integer(0);
    b.text("@").object("NSDictionary").text("i").integer(2);
    b.text("@").string("NSFont").text("@").font("DejaVuSans", 18);
    // The end() here closes the dictionary; the font and colour helpers have already closed their
    // own objects.
    b.text("@").string("NSColor").text("@").rgbColor(1, 0, 0).end();
    b.text("iI").integer(5).integer(1);
    b.text("@").object("NSDictionary").text("i").integer(1);
    b.text("@").string("NSColor").text("@").rgbColor(0, 0, 1).end();
    return b.end().data();
}

// A picture whose one representation holds its encoded bytes beside a size and a name.
QByteArray pictureStream(const QByteArray &bytes) {
    StreamBuilder b;
    // The size comes first and the array of representations second. The encoded bytes sit among a
    // name and a number that the reader has to pass over to find them.
    b.text("@").object("NSImage").text("{_NSSize=ff}").real(4).real(3).text("@").object("NSArray");
    b.text("i").integer(1).text("@").object("NSBitmapImageRep").text("*").text("TIFF");
    b.text("@").bytesObject(bytes).text("i").integer(72).end();
    // The representation is already closed, so these two calls close the array and then the
    // picture.
    return b.end().end().data();
}

} // namespace

TEST(TypedStream, AttributedStringsPicturesAndURLsDecodeToPlainValues) {
    ns::Error error;
    const QVariant text = TypedStream::unarchivedRootObject(twoRunText(), withTextAndImages(), &error);
    ASSERT_EQ(text.metaType(), QMetaType::fromType<ns::ArchivedAttributedString>())
        << error.localizedDescription().toStdString();
    const auto archived = text.value<ns::ArchivedAttributedString>();
    EXPECT_EQ(archived.string, "Hello world");
    // The run table repeats the pairs of the stream: 6 characters with dictionary 0, then 5 with
    // dictionary 1. The explicit length is needed because the second byte is zero.
    EXPECT_EQ(archived.runTable, QByteArray("\x06\x00\x05\x01", 4));
    const QVariantList dictionaries = archived.attributes.toList();
    ASSERT_EQ(dictionaries.size(), 2);
    // A font becomes just a name and a size, so no installed font is needed to read the text.
    EXPECT_EQ(dictionaries[0].toMap().value("NSFont").value<ns::ArchivedFont>(),
              (ns::ArchivedFont{"DejaVuSans", 18}));
    // Only three components are passed to the helper; the fourth is an opacity of 1.
    EXPECT_EQ(dictionaries[1].toMap().value("NSColor").value<ArchivedColor>().components,
              (std::vector<double>{0, 0, 1, 1}));

    // A paragraph style's values are passed over: the text keeps a default style.
    StreamBuilder styled;
    styled.text("@").object("NSAttributedString").text("@").string("ab").text("iI").integer(2).integer(0);
    styled.text("@").object("NSDictionary").text("i").integer(1).text("@").string("NSParagraphStyle");
    // The style holds a small integer, a float and a nested number object, so the reader must step
    // over values of differing kinds and still find the end.
    styled.text("@").object("NSParagraphStyle").text("cf").integer(2).real(1.5).text("@").number(12).end();
    styled.end().end();
    const QVariant withStyle = TypedStream::unarchivedRootObject(styled.data(), withTextAndImages(), &error);
    ASSERT_EQ(withStyle.metaType(), QMetaType::fromType<ns::ArchivedAttributedString>())
        << error.localizedDescription().toStdString();
    // The key stays with an empty map as its value, so the attribute's presence survives while its
    // settings are dropped.
    EXPECT_EQ(withStyle.value<ns::ArchivedAttributedString>().attributes,
              QVariant(QVariantList{QVariantMap{{"NSParagraphStyle", QVariantMap()}}}));

    // These bytes only begin like a PNG. They must come back exactly as they went in, which could
    // not work if reading the archive meant decoding the picture.
    const QByteArray png("\x89PNG pixels", 11);
    const QVariant picture =
        TypedStream::unarchivedRootObject(pictureStream(png), withTextAndImages(), &error);
    EXPECT_EQ(picture.value<ns::ArchivedImage>().data, png) << error.localizedDescription().toStdString();

    // The cases are a complete URL without a base, a path appended to its base, and a path that
    // climbs: "../pictures" leaves "work/" and ends in "/Users/me/pictures".
    struct URLCase {
        QByteArray relative, base;
        QString expected;
    } urls[] = {{"file:///Users/me/out/", {}, "file:///Users/me/out/"},
                {"out/", "file:///Users/me/", "file:///Users/me/out/"},
                {"../pictures", "file:///Users/me/work/", "file:///Users/me/pictures"}};
    for (const URLCase &c : urls) {
        StreamBuilder b;
        b.text("@").url(c.relative, c.base);
        const QVariant value = TypedStream::unarchivedRootObject(b.data(), {}, &error); // URLs are plain
        ASSERT_EQ(value.metaType(), QMetaType::fromType<ns::ArchivedURL>())
            << c.relative.constData() << ": " << error.localizedDescription().toStdString();
        // The relative text is kept as it was written; joining it to the base happens only in
        // url().
        EXPECT_EQ(value.value<ns::ArchivedURL>().relativeString, QString(c.relative));
        EXPECT_EQ(value.value<ns::ArchivedURL>().url().toString(), c.expected);
    }
}

TEST(TypedStream, TextAndPicturesNeedAdmittingAndRefuseUnknownClassesAndDamage) {
    // Both streams are well formed, so it is the default limits that refuse them.
    EXPECT_FALSE(TypedStream::unarchivedRootObject(twoRunText()).isValid());
    EXPECT_FALSE(TypedStream::unarchivedRootObject(pictureStream("x")).isValid());

    // An attribute of a class not known, a run longer than the characters, a dictionary number that
    // skips one, a URL whose base is text: the whole value is absent.
    StreamBuilder unknown;
    unknown.text("@").object("NSAttributedString").text("@").string("ab").text("iI").integer(2).integer(0);
    unknown.text("@").object("NSDictionary").text("i").integer(1).text("@").string("NSShadow");
    unknown.text("@").object("NSShadow").text("ff").real(1).real(2).end().end().end();
    // The run claims 3 characters while "ab" has 2.
    StreamBuilder longRun;
    longRun.text("@").object("NSAttributedString").text("@").string("ab").text("iI").integer(3).integer(0);
    longRun.text("@").object("NSDictionary").text("i").integer(0).end().end();
    // The first run names dictionary 1 before any dictionary 0 has appeared.
    StreamBuilder skipped;
    skipped.text("@").object("NSAttributedString").text("@").string("ab").text("iI").integer(2).integer(1);
    skipped.text("@").object("NSDictionary").text("i").integer(0).end().end();
    // The integer 1 announces a base, which comes before the relative text. The base has to be a
    // URL object, and here it is a string.
    StreamBuilder textBase;
    textBase.text("@")
        .object("NSURL")
        .text("c")
        .integer(1)
        .text("@")
        .string("file:///")
        .text("@")
        .string("a");
    textBase.end();
    // Picture representations are not a free pass: a class that is not known is refused inside an
    // image as well.
    StreamBuilder unknownInPicture;
    unknownInPicture.text("@").object("NSImage").text("@").object("NSCustomImageRep").end().end();
    // The codes keep two failures apart: a class the reader does not accept, and a stream that
    // contradicts itself. The builders are held by pointer, so they must outlive this table.
    const std::pair<const StreamBuilder *, int> refused[] = {
        {&unknown, TypedStream::ClassNotAllowedError},
        {&longRun, TypedStream::CorruptError},
        {&skipped, TypedStream::CorruptError},
        {&textBase, TypedStream::CorruptError},
        {&unknownInPicture, TypedStream::ClassNotAllowedError}};
    for (const auto &[b, code] : refused) {
        ns::Error error;
        EXPECT_FALSE(TypedStream::unarchivedRootObject(b->data(), withTextAndImages(), &error).isValid());
        EXPECT_EQ(error.code(), code) << error.localizedDescription().toStdString();
    }

    for (const QByteArray &good : {twoRunText(), pictureStream("abc")}) {
        // The whole stream has to decode first, otherwise the failing prefixes below would prove
        // nothing.
        ASSERT_TRUE(TypedStream::unarchivedRootObject(good, withTextAndImages()).isValid());
        for (qsizetype n = 0; n < good.size(); ++n) {
            ns::Error error;
            EXPECT_FALSE(
                TypedStream::unarchivedRootObject(good.left(n), withTextAndImages(), &error).isValid())
                << n;
            // Even the empty prefix has to report an error and not merely return nothing.
            EXPECT_FALSE(error.isNull()) << n;
        }
        // The generator is seeded anew for each stream, so the damage to one does not depend on
        // the length of the other.
        QRandomGenerator random(7);
        for (int i = 0; i < 300; ++i) {
            QByteArray bad = good;
            bad[random.bounded(int(bad.size()))] = char(random.bounded(256));
            TypedStream::unarchivedRootObject(bad, withTextAndImages()); // any answer but a crash
        }
    }
}

// Root entry 1 takes its text from entry 2 and its base from entry 3, whose text is entry 4; both
// use the class in entry 5. The base's own "NS.base" points at entry 0, the null marker, which
// ends the chain. Default limits are enough, as URLs need no admission.
TEST(KeyedArchive, URLsDecodeWithTheirBase) {
    // The URL, its relative text, its base (without a base of its own), the base's text, the class.
    const QByteArray data =
        archive({"$null", QVariantMap{{"NS.relative", uid(2)}, {"NS.base", uid(3)}, {"$class", uid(5)}},
                 "out/", QVariantMap{{"NS.relative", uid(4)}, {"NS.base", uid(0)}, {"$class", uid(5)}},
                 "file:///Users/me/", classEntry("NSURL")},
                {{"root", uid(1)}});
    ns::Error error;
    const QVariant value = KeyedArchive::unarchivedRootObject(data, {}, &error);
    ASSERT_EQ(value.metaType(), QMetaType::fromType<ns::ArchivedURL>())
        << error.localizedDescription().toStdString();
    EXPECT_EQ(value.value<ns::ArchivedURL>().url(), QUrl("file:///Users/me/out/"));
}
