/*
 * Tests how property lists are written and read in XML and binary form. Round trips start from one
 * sample map and are compared by type as well as by value. Binary data with faults such as cycles
 * or bad references is put together byte by byte by small helpers. A failed read gives an invalid
 * value and a failed write gives empty data or false, with the reason in the ns::Error that was
 * passed.
 */
#include "ns/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>

using ns::PropertyList;
using Format = PropertyList::Format;

namespace {

// Covers the kinds of value along with their edges, such as a whole real that must not come back
// as an integer and data with a zero byte inside. Integers are spelled qlonglong because the
// comparison checks types and the reader gives back that type. The largest unsigned value does not
// fit there and stays qulonglong.
QVariantMap sample() {
    return {
        {"bool", true},
        {"false", false},
        {"int", qlonglong(1)},
        {"negative", qlonglong(-5)},
        {"min", std::numeric_limits<qlonglong>::min()},
        {"max", std::numeric_limits<qlonglong>::max()},
        {"huge", std::numeric_limits<qulonglong>::max()},
        {"wholeReal", 1.0},
        {"real", -0.1},
        {"string", QString("é & <tag> \"q\" 😀")},
        {"emptyString", QString("")},
        {"data", QByteArray("\0\x01\xff", 3)},
        {"emptyData", QByteArray()},
        {"date", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)},
        {"oldDate", QDateTime(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC)},
        {"list", QVariantList{qlonglong(1), 1.0, true, QVariantList{}, QVariantMap{}}},
        {"map", QVariantMap{{"k", QVariantMap{{"deeper", QString("v")}}}}},
        {"uid", QVariant::fromValue(ns::PropertyListUID{7})},
    };
}

// Types are compared first because QVariant's own == converts between numbers and would let 1 pass
// for 1.0. An ASSERT here leaves just the current call, so siblings are still compared, and the
// path tells where in the tree a difference lies.
void expectSameValue(const QVariant &got, const QVariant &want, const std::string &path) {
    ASSERT_EQ(got.userType(), want.userType()) << path;
    if (want.typeId() == QMetaType::QVariantMap) {
        const QVariantMap g = got.toMap(), w = want.toMap();
        // Comparing the keys first keeps a missing key from passing as a default value below.
        ASSERT_EQ(g.keys(), w.keys()) << path;
        for (auto it = w.begin(); it != w.end(); ++it)
            expectSameValue(g.value(it.key()), it.value(), path + "/" + it.key().toStdString());
    } else if (want.typeId() == QMetaType::QVariantList) {
        const QVariantList g = got.toList(), w = want.toList();
        ASSERT_EQ(g.size(), w.size()) << path;
        for (int i = 0; i < w.size(); ++i)
            expectSameValue(g[i], w[i], path + "/" + std::to_string(i));
    } else if (want.userType() == qMetaTypeId<ns::PropertyListUID>()) {
        EXPECT_EQ(got.value<ns::PropertyListUID>(), want.value<ns::PropertyListUID>()) << path;
    } else {
        EXPECT_EQ(got, want) << path;
    }
}

// A binary property list of the given objects (each its marker and payload, references of one or two
// bytes) with `top` as the root.
QByteArray binaryPlist(const QList<QByteArray> &objects, int refSize, quint64 top = 0) {
    QByteArray data = "bplist00";
    // Offsets count from the start of the data, header included, so the first object is at 8.
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets << quint64(data.size());
        data += object;
    }
    const quint64 tableOffset = data.size();
    for (quint64 offset : offsets) {
        // Four bytes for an offset, high byte first, which must agree with the entry size set in
        // the trailer.
        for (int shift = 24; shift >= 0; shift -= 8)
            data += char((offset >> shift) & 0xff);
    }
    // The trailer holds the size of a table entry at byte 6 and of a reference at byte 7. Three
    // numbers of eight bytes follow, high byte first: the object count, the index of the root and
    // the position of the offset table.
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = char(refSize);
    auto put = [&](int at, quint64 v) {
        for (int i = 0; i < 8; ++i)
            trailer[at + i] = char((v >> (56 - 8 * i)) & 0xff);
    };
    put(8, objects.size());
    put(16, top);
    put(24, tableOffset);
    return data + trailer;
}

// Writes an object's index high byte first, so ref(300, 2) gives the bytes 01 2C. The size has to
// match the one given to binaryPlist.
QByteArray ref(quint64 index, int refSize) {
    QByteArray r;
    for (int i = refSize - 1; i >= 0; --i)
        r += char((index >> (8 * i)) & 0xff);
    return r;
}

} // namespace

TEST(PropertyList, RoundTripsEveryKindInBothForms) {
    for (Format format : {Format::XML, Format::Binary}) {
        SCOPED_TRACE(format == Format::XML ? "XML" : "binary");
        ns::Error error;
        const QByteArray data = PropertyList::dataWithPropertyList(sample(), format, &error);
        ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
        // Starts as the other format, so the check below passes only if the reader has set it.
        Format found = format == Format::XML ? Format::Binary : Format::XML;
        const QVariant back = PropertyList::propertyListWithData(data, &found, &error);
        ASSERT_TRUE(back.isValid()) << error.localizedDescription().toStdString();
        EXPECT_EQ(found, format);
        expectSameValue(back, sample(), "");
    }
}

// Equal values give equal bytes however their parts were made: callers compare archives by their bytes.
// Large containers need counts past the marker's nibble and two-byte references.
TEST(PropertyList, TheBinaryFormIsTheSameForEqualValuesAndHoldsLargeContainers) {
    // Builds new values on each call, so equal parts have to be recognised by their contents. The
    // 120 list entries hold just ten distinct values: three blobs, five strings and two reals. The
    // 302 keys take the number of objects past 256, beyond the reach of one-byte references.
    auto make = [] {
        QVariantList blobs;
        for (int i = 0; i < 40; ++i)
            blobs << QByteArray(169, char('a' + i % 3)) << QString::number(i % 5) << double(i % 2);
        QVariantMap map{{"blobs", blobs}, {"again", blobs}};
        for (int i = 0; i < 300; ++i)
            map.insert(QStringLiteral("key%1").arg(i), qlonglong(i * 1000));
        return map;
    };
    const QByteArray first = PropertyList::dataWithPropertyList(make(), Format::Binary);
    ASSERT_FALSE(first.isEmpty());
    for (int round = 0; round < 20; ++round)
        ASSERT_EQ(PropertyList::dataWithPropertyList(make(), Format::Binary), first) << round;
    // Equal parts are written once: the three distinct blobs, not eighty (which alone take 13 000 bytes).
    EXPECT_LT(first.size(), 8000);
    ns::Error error;
    const QVariant back = PropertyList::propertyListWithData(first, nullptr, &error);
    ASSERT_TRUE(back.isValid()) << error.localizedDescription().toStdString();
    expectSameValue(back, make(), "");
}

TEST(PropertyList, WritesXMLInTheCLocaleAndReadsTopLevelScalars) {
    const QByteArray xml = PropertyList::dataWithPropertyList(QVariantList{2.5, qlonglong(3)}, Format::XML);
    EXPECT_TRUE(xml.contains("<real>2.5</real>"));
    EXPECT_TRUE(xml.contains("<integer>3</integer>"));
    const QVariant string =
        PropertyList::propertyListWithData("<plist version=\"1.0\"><string>x</string></plist>");
    EXPECT_EQ(string, QVariant(QString("x")));
    // The tag decides the type, not the digits, so a whole number in a real element stays a
    // double.
    const QVariant real = PropertyList::propertyListWithData("<plist><real>3</real></plist>");
    EXPECT_EQ(real.typeId(), QMetaType::Double);
}

TEST(PropertyList, NumbersIgnoreADecimalCommaLocale) {
    locale_t comma = nullptr;
    // Systems spell and install locales differently, so several names are tried and the first that
    // exists is used.
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8", "de_DE", "fr_FR"})
        if ((comma = newlocale(LC_NUMERIC_MASK, name, nullptr))) break;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Changes the locale of this thread alone, for the one read and the one write that follow.
    const locale_t previous = uselocale(comma);
    const QVariant read = PropertyList::propertyListWithData("<plist><real>3.25</real></plist>");
    const QByteArray written = PropertyList::dataWithPropertyList(QVariantList{2.5, -1e-7}, Format::XML);
    // Put back before the checks, and before freelocale, which must not be given a locale that is
    // still in use.
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(read, QVariant(3.25));
    EXPECT_TRUE(written.contains("<real>2.5</real>"));
    EXPECT_EQ(PropertyList::propertyListWithData(written).toList().value(1), QVariant(-1e-7));
}

TEST(PropertyList, SpecialRealsAndNulStrings) {
    for (Format format : {Format::XML, Format::Binary}) {
        const QVariantList reals{std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 0.1, -0.0, 1e300};
        EXPECT_EQ(PropertyList::propertyListWithData(PropertyList::dataWithPropertyList(reals, format)),
                  QVariant(reals));
        // NaN is not equal to itself, so it cannot join the list compared above and is tested by
        // itself.
        const QVariant nan = PropertyList::propertyListWithData(
            PropertyList::dataWithPropertyList(QVariantList{std::nan("")}, format));
        EXPECT_TRUE(std::isnan(nan.toList().value(0).toDouble()));
        // Written whole or not at all: never cut at the NUL.
        ns::Error error;
        // The zero is added as a QChar because a C string literal would end at it. It is refused
        // both in a value and in a key.
        EXPECT_TRUE(PropertyList::dataWithPropertyList(QString(QString("a") + QChar(0) + "b"), format, &error)
                        .isEmpty());
        EXPECT_TRUE(
            PropertyList::dataWithPropertyList(QVariantMap{{QString(QString("k") + QChar(0)), 1}}, format)
                .isEmpty());
    }
}

TEST(PropertyList, DatesKeepMillisecondsInBinaryForm) {
    // The last three digits are the milliseconds, the part that rounding to whole seconds would
    // lose.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariant back =
        PropertyList::propertyListWithData(PropertyList::dataWithPropertyList(date, Format::Binary));
    EXPECT_EQ(back.toDateTime(), date);
    // Two QDateTime values are equal when they mean the same instant, so the time zone needs a
    // check of its own.
    EXPECT_EQ(back.toDateTime().timeSpec(), Qt::UTC);
}

TEST(PropertyList, RefusesValuesThatAreNotPropertyListValues) {
    // In turn: no value, a type with no property list form, the same type inside a list, an
    // invalid date, and a valid date in the year 2200 that the writer refuses as well.
    const QVariant cases[] = {QVariant(), QVariant(QPointF(1, 2)), QVariant(QVariantList{QPointF()}),
                              QVariant(QDateTime()),
                              QVariant(QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC))};
    for (const QVariant &value : cases) {
        ns::Error error;
        EXPECT_TRUE(PropertyList::dataWithPropertyList(value, Format::Binary, &error).isEmpty());
        EXPECT_EQ(error.domain(), PropertyList::ErrorDomain);
        EXPECT_EQ(error.code(), PropertyList::WriteInvalidError);
    }
}

TEST(PropertyList, BadDataGivesAnError) {
    // A reader that recursed without a limit could run out of stack on this many levels.
    QByteArray deepXML = "<plist>";
    for (int i = 0; i < 5000; ++i)
        deepXML += "<array>";
    for (int i = 0; i < 5000; ++i)
        deepXML += "</array>";
    deepXML += "</plist>";

    QList<QByteArray> chain; // arrays each holding the next, 5000 deep
    // Indices go up to 5000, more than one byte can hold, so this chain uses two-byte references.
    for (int i = 0; i < 5000; ++i)
        chain << QByteArray("\xA1", 1) + ref(i + 1, 2);
    // Gives the last reference a real target, so the depth is the only thing wrong with the chain.
    chain << QByteArray("\x09", 1);
    QList<QByteArray> bomb; // every array holds the next one twice: 2^60 objects when expanded
    // The file itself has just 61 small objects. The cost doubles at each level for a reader that
    // expands a shared object anew each time it is referred to.
    for (int i = 0; i < 60; ++i)
        bomb << QByteArray("\xA2", 1) + ref(i + 1, 1) + ref(i + 1, 1);
    bomb << QByteArray("\x08", 1);
    // The single array refers to index 0, which is itself.
    const QByteArray cycle = binaryPlist({QByteArray("\xA1", 1) + ref(0, 1)}, 1);
    // Refers to index 9 in a file that has one object.
    const QByteArray badRef = binaryPlist({QByteArray("\xA1", 1) + ref(9, 1)}, 1);
    QByteArray badTrailer = binaryPlist({QByteArray("\x09", 1)}, 1);
    // This is the low byte of the offset table's position. It changes from 9 to 255, beyond the
    // end of data that is 45 bytes long.
    badTrailer[badTrailer.size() - 1] = char(0xff);

    // Where the bytes contain a zero, the length is passed explicitly, since the array would
    // otherwise stop there. The literal after \x52 is split because the letter a is a hex digit
    // and would be read as part of the escape.
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", "hello"},
        {"json", "{\"a\": 1}"},
        {"unclosed XML", "<plist><dict><key>a</key>"},
        {"deep XML", deepXML},
        {"truncated binary", "bplist00\x09"},
        {"other binary version", "bplist15" + QByteArray(40, '\0')},
        {"deep binary", binaryPlist(chain, 2)},
        {"expanding binary", binaryPlist(bomb, 1)},
        {"cyclic binary", cycle},
        {"reference outside", badRef},
        {"damaged trailer", badTrailer},
        {"binary string with NUL", binaryPlist({QByteArray("\x52"
                                                           "a\0",
                                                           3)},
                                               1)},
        {"binary UTF-16 key with NUL",
         binaryPlist({QByteArray("\xD1\x01\x02", 3), QByteArray("\x61\0\0", 3), QByteArray("\x09", 1)}, 1)},
        {"XML string with NUL", QByteArray("<plist><string>a\0b</string></plist>", 36)},
        {"XML reference to NUL", "<plist><dict><key>a&#x00;</key><true/></dict></plist>"},
    };
    for (const auto &[name, data] : cases) {
        ns::Error error;
        EXPECT_FALSE(PropertyList::propertyListWithData(data, nullptr, &error).isValid()) << name;
        EXPECT_EQ(error.domain(), PropertyList::ErrorDomain) << name;
        EXPECT_EQ(error.code(), PropertyList::ReadCorruptError) << name;
    }

    // The same constructions within the limits are read.
    QList<QByteArray> shallow;
    // 100 levels are read while 5000 are refused, so the reader's limit on depth lies between the
    // two.
    for (int i = 0; i < 100; ++i)
        shallow << QByteArray("\xA1", 1) + ref(i + 1, 1);
    shallow << QByteArray("\x09", 1);
    EXPECT_TRUE(PropertyList::propertyListWithData(binaryPlist(shallow, 1)).isValid());
}

TEST(PropertyList, DamagedDataNeverCrashes) {
    // Random damage to valid data of both forms: every result is a value or an error.
    QRandomGenerator random(1234);
    // The generator has a fixed seed, so the same damage is done on each run and a failing round
    // can be repeated.
    for (Format format : {Format::XML, Format::Binary}) {
        const QByteArray valid = PropertyList::dataWithPropertyList(sample(), format);
        for (int round = 0; round < 400; ++round) {
            QByteArray data = valid;
            // bounded(4) gives 0 to 3, so a round makes one to four edits, each to what the edits
            // before it left.
            const int edits = 1 + random.bounded(4);
            for (int e = 0; e < edits; ++e) {
                const int at = random.bounded(int(data.size()));
                switch (random.bounded(3)) {
                case 0:
                    data[at] = char(random.bounded(256));
                    break;
                case 1:
                    // The cut keeps at least 9 bytes, one more than the header of the binary form,
                    // so the reader gets past the format check more often.
                    data.truncate(std::max(at, 9));
                    break;
                default:
                    // Takes out one to eight bytes, which shifts what follows and puts the binary
                    // form's offsets out of step.
                    data.remove(at, 1 + random.bounded(8));
                    break;
                }
            }
            ns::Error error;
            const QVariant value = PropertyList::propertyListWithData(data, nullptr, &error);
            // Damage may fall where it does no harm, such as on a letter of a string, so a valid
            // value is accepted too. What must not happen is an invalid value without an error.
            EXPECT_TRUE(value.isValid() || !error.isNull());
        }
    }
}

TEST(PropertyList, FilesAreReadAndWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.plist");
    ns::Error error;
    ASSERT_TRUE(
        PropertyList::writePropertyList(QVariantMap{{"a", qlonglong(1)}}, path, Format::Binary, &error));
    // Set to the format that was not written, so the last check shows that it was found from the
    // file's contents.
    Format format = Format::XML;
    EXPECT_EQ(PropertyList::propertyListWithContentsOfFile(path, &format).toMap().value("a"),
              QVariant(qlonglong(1)));
    EXPECT_EQ(format, Format::Binary);

    EXPECT_FALSE(
        PropertyList::propertyListWithContentsOfFile(dir.filePath("missing"), nullptr, &error).isValid());
    EXPECT_EQ(error.code(), PropertyList::FileReadError);
    // The error carries the path, so a caller can say which file could not be read.
    EXPECT_EQ(error.userInfo().value(ns::Error::FilePathKey), dir.filePath("missing"));
    // The folders on the way do not exist, and the writer reports that as an error instead of
    // creating them.
    EXPECT_FALSE(PropertyList::writePropertyList(QVariantMap{}, dir.filePath("no/such/folder/x.plist"),
                                                 Format::XML, &error));
    EXPECT_EQ(error.code(), PropertyList::FileWriteError);
}
