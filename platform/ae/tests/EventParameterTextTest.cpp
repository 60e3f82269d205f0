// Event parameters written as text (the form gdbus reads an a{sv} argument in): every kind a
// descriptor travels as reads back as the value the same D-Bus value gives, and text that is no
// dictionary of variants reads as nothing, with the reason.
#include "ae/AppleEvent.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs a dictionary text with the value expected under its single key. The nested forms
// show the mapping: a pair of type text and variant becomes a Descriptor, an array a list, a
// dictionary a map.
TEST(EventParameterText, EachKindReadsAsTheValueTheBusGives) {
    struct Case {
        const char *text;
        QVariant expected;
    };
    // Two of the numbers pin the integer width: 1099511627776 is 2 to the 40th and needs 64 bits,
    // and 4000000000 is above the signed 32-bit maximum of 2147483647.
    const Case cases[] = {
        {"{'----': <'print(1+1); print(\"a\"); 3'>}", QString("print(1+1); print(\"a\"); 3")},
        {"{'----': <\"it's\">}", QString("it's")},
        {"{'----': <'\\u00e9t\\u00e9'>}", QString::fromUtf8("été")},
        {"{'----': <true>}", true},
        {"{'----': <7>}", qint32(7)},
        {"{'----': <int64 1099511627776>}", qint64(1) << 40},
        {"{'----': <uint32 4000000000>}", quint32(4000000000u)},
        {"{'----': <2.5>}", 2.5},
        {"{'----': <[10, 10, 100, 50]>}", QVariantList{10, 10, 100, 50}},
        {"{'----': <[<'a'>, <1>]>}", QVariantList{QString("a"), 1}},
        {"{'----': <('furl', <'file:///tmp/t.png'>)>}",
         QVariant::fromValue(ae::Descriptor{"furl", QString("file:///tmp/t.png")})},
        {"{'----': <('reco', <{'usrf': <[<'scaleAmount'>, <50>]>}>)>}",
         ae::recordDescriptor({QString("scaleAmount"), 50})},
        {"{'----': <('obj ', <{'key': <'layers'>, 'form': <'indx'>, 'seld': <int64 -1>}>)>}",
         QVariant::fromValue(ae::Descriptor{
             "obj ",
             QVariantMap{{"key", QString("layers")}, {"form", QString("indx")}, {"seld", qint64(-1)}}})},
        {"{'----': <{'a': <1>, 'b': <[<2.5>]>}>}", QVariantMap{{"a", 1}, {"b", QVariantList{2.5}}}},
    };
    for (const Case &c : cases) {
        QString reason;
        const auto parameters = ae::eventParametersFromText(QString::fromUtf8(c.text), &reason);
        // A fatal check, since the result is dereferenced next; a failing row ends the test.
        ASSERT_TRUE(parameters) << c.text << ": " << reason.toStdString();
        EXPECT_EQ(parameters->keys(), QStringList{"----"}) << c.text;
        const QVariant value = parameters->value("----");
        // QVariant equality converts between numeric types, so a 7 read as 64 bits would still
        // equal qint32(7). Comparing the types catches that.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.text << " gave " << value.typeName();
        EXPECT_EQ(value, c.expected) << c.text;
    }
}

TEST(EventParameterText, SeveralParametersNoTextAndTheEmptyDictionary) {
    const auto parameters =
        ae::eventParametersFromText("{'----': <'print(1)'>, 'rout': <true>, 'file': <'/tmp/s.js'>}");
    ASSERT_TRUE(parameters);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*parameters,
              (QVariantMap{{"----", QString("print(1)")}, {"rout", true}, {"file", QString("/tmp/s.js")}}));
    // Having no parameters is valid: these texts give a present but empty map, unlike the failures
    // in the next test.
    for (const char *empty : {"", "  ", "{}", "@a{sv} {}"}) {
        const auto none = ae::eventParametersFromText(QString::fromLatin1(empty));
        ASSERT_TRUE(none) << '"' << empty << '"';
        EXPECT_TRUE(none->isEmpty()) << empty;
    }
}

TEST(EventParameterText, TextThatIsNoDictionaryOfVariantsReadsAsNothingWithTheReason) {
    // In order: a value not wrapped as a variant, an unclosed quote, an array, a number as key,
    // text after the closing brace, and no dictionary at all.
    for (const char *bad : {"{'----': 'print(1)'}", "{'----': <'unclosed>}", "[1, 2]", "{1: <2>}",
                            "{'----': <1>} trailing", "print(1)"}) {
        QString reason;
        EXPECT_FALSE(ae::eventParametersFromText(QString::fromLatin1(bad), &reason)) << bad;
        EXPECT_FALSE(reason.isEmpty()) << bad;
    }
}

} // namespace
