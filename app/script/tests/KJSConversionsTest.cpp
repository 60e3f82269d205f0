// The conversion rules between script values and native objects, and the type helpers.

#include "KJSTestSupport.h"

#include "script/KJSConversions.h"

namespace {
struct Converted {
    ns::Id object;
};
} // namespace

class KJSConversionTest : public KJSTest {
protected:
    // Evaluates the script and converts its result within one block on the runtime's queue, which
    // is why the variant that does not queue by itself is used. A failed assertion leaves just the
    // block; the object then stays nil and is returned as such.
    ns::Id convert(const char *script, const char *type) {
        ns::Id object;
        runtime->dispatchOnQueue([&] {
            KJSValuePtr value = runtime->evaluateNoQueue(QString::fromLatin1(script), QUrl());
            ASSERT_TRUE(value) << script;
            object = KJSNativeObjectFromJSValue(value->jsValRef(), type, runtime->contextRef());
        });
        return object;
    }
};

// Small types wrap while far larger values are clamped: 70000 as a short is 70000 - 65536 = 4464,
// and 1e300 as an int is 2147483647. Fractions are cut toward zero, so -3.9 gives -3. As unsigned,
// 2^32 wraps to 0 in 32 bits, but -1 in 64 bits is held at 0. The result must also keep the type
// code asked for.
TEST_F(KJSConversionTest, ScalarRules) {
    struct Case {
        const char *script;
        const char *type;
        double expected;
        char code;
    } cases[] = {{"300", "s", 300, 's'},
                 {"70000", "s", 4464, 's'},
                 {"3.9", "i", 3, 'i'},
                 {"-3.9", "i", -3, 'i'},
                 {"NaN", "i", 0, 'i'},
                 {"1e300", "i", 2147483647, 'i'},
                 {"-1e300", "i", -2147483648.0, 'i'},
                 {"Infinity", "I", 4294967295.0, 'I'},
                 {"'12'", "d", 12, 'd'},
                 {"true", "i", 1, 'i'},
                 {"null", "f", 0, 'f'},
                 {"'A'", "c", 65, 'c'},
                 {"4294967296", "I", 0, 'I'},
                 {"-1", "Q", 0, 'Q'}};
    for (const Case &c : cases) {
        ns::Id n = convert(c.script, c.type);
        ASSERT_TRUE(n.isNumber()) << c.script << " " << c.type;
        EXPECT_EQ(n.value().toDouble(), c.expected) << c.script << " " << c.type;
        EXPECT_EQ(n.numberType(), c.code) << c.script << " " << c.type;
    }
    // Empty text has no character to give, and a number can become neither a pointer nor a
    // selector. The answer is nil, which callers can tell from a number that is zero.
    EXPECT_TRUE(convert("''", "c").isNil());
    EXPECT_TRUE(convert("5", "^v").isNil());
    EXPECT_TRUE(convert("5", ":").isNil());
    output.clear();
    EXPECT_EQ(convert("NaN", "q").value().toLongLong(), 0);
    EXPECT_EQ(
        output,
        QStringList{QStringLiteral(
            "Warning: cast overflow prevented in KJSNativeObjectFromJSValue. Returning 0 for long long")});
    EXPECT_EQ(convert("Infinity", "q").value().toLongLong(), std::numeric_limits<qint64>::max());
    // As a double this literal rounds up to 2^64, one more than the type holds, so the expected
    // value is the result of clamping.
    EXPECT_EQ(convert("18446744073709551615", "Q").value().toULongLong(),
              std::numeric_limits<quint64>::max());
}

TEST_F(KJSConversionTest, BooleansStayBooleans) {
    ns::Id t = convert("true", "@");
    // A boolean travels as a number with the code 'c', and this code is what turns it back into a
    // boolean below. The same 1 with the code 'i' stays a number.
    EXPECT_EQ(t.numberType(), 'c');
    runtime->dispatchOnQueue([&] {
        JSContextRef context = runtime->contextRef();
        EXPECT_TRUE(JSValueIsBoolean(context, KJSNativeObjectToJSValue(t, context)));
        JSValueRef one = KJSNativeObjectToJSValue(ns::Id::number(1, 'i'), context);
        EXPECT_TRUE(JSValueIsNumber(context, one));
        EXPECT_TRUE(JSValueIsBoolean(context, KJSNativeObjectToJSValue(ns::Id::number(1, 'c'), context)));
        auto exception = std::make_shared<KJSNativeException>(QStringLiteral("Name"), QStringLiteral("why"));
        EXPECT_EQ(
            KJSStringFromJSValue(KJSNativeObjectToJSValue(ns::Id::fromObject(exception), context), context),
            QStringLiteral("Name why"));
        // The null object gives no value reference at all, as opposed to a reference to
        // JavaScript's null.
        EXPECT_FALSE(KJSNativeObjectToJSValue(ns::Id::null(), context));
    });
    // Text becomes a boolean by whether it is empty, not by what it says.
    EXPECT_EQ(convert("''", "B").value().toBool(), false);
    EXPECT_EQ(convert("'x'", "B").value().toBool(), true);
}

// Null and undefined keep their place as a null entry, so the list still has three elements and
// the key `b` still exists. A function turns into its source text when an object is asked for, but
// gives nil when a block is.
TEST_F(KJSConversionTest, ListsDictionariesAndFunctions) {
    ns::Id list = convert("[1, null, 'a']", "@");
    ASSERT_TRUE(list.isArray());
    const QVariantList l = list.value().toList();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].toDouble(), 1);
    EXPECT_EQ(l[1].metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(l[2].toString(), QStringLiteral("a"));
    ns::Id dict = convert("({a: 1, b: undefined})", "@");
    ASSERT_TRUE(dict.isDictionary());
    EXPECT_EQ(dict.value().toMap().value(QStringLiteral("a")).toDouble(), 1);
    EXPECT_EQ(dict.value().toMap().value(QStringLiteral("b")).metaType().id(), QMetaType::Nullptr);
    EXPECT_EQ(convert("(function f() { return 1; })", "@").value().toString(),
              QStringLiteral("function f() { return 1; }"));
    EXPECT_TRUE(convert("(function f() {})", "@?").isNil());
}

// Two rules keep the conversion from running forever. A dictionary that directly holds itself
// loses that key, with a log line; a way back to an outer container from further down becomes
// null. In the list, `l` is [1, [l]], so the null is the first element of the inner list.
TEST_F(KJSConversionTest, CyclesEndInTheNullObject) {
    logged.clear();
    ns::Id self = convert("var s = {a: 1}; s.me = s; s", "@");
    EXPECT_FALSE(self.value().toMap().contains(QStringLiteral("me")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Dictionary can not contain self (me)")));
    ns::Id deep = convert("var a = {}; a.b = {c: {}}; a.b.c.back = a; a", "@");
    const QVariant back = deep.value()
                              .toMap()[QStringLiteral("b")]
                              .toMap()[QStringLiteral("c")]
                              .toMap()[QStringLiteral("back")];
    EXPECT_EQ(back.metaType().id(), QMetaType::Nullptr);
    ns::Id list = convert("var l = [1]; l.push([l]); l", "@");
    EXPECT_EQ(list.value().toList()[1].toList()[0].metaType().id(), QMetaType::Nullptr);
}

TEST(KJSConversions, TypeHelpers) {
    size_t size = 0;
    struct Case {
        char code;
        size_t size;
    } sizes[] = {{'@', 8}, {'Q', 8}, {'l', 8}, {'i', 4}, {'f', 4}, {'S', 2}, {'B', 1}, {'v', 0}};
    for (const Case &c : sizes) {
        EXPECT_TRUE(KJSGetSizeOfTypeEncoding(&size, c.code)) << c.code;
        EXPECT_EQ(size, c.size) << c.code;
    }
    // One character cannot tell the size of a structure, so the opening brace is refused.
    EXPECT_FALSE(KJSGetSizeOfTypeEncoding(nullptr, '{'));
    // The name ends at the equals sign and loses its leading underscore, so "_NSRange" becomes
    // "NSRange". An anonymous structure and one with a single-letter name both give empty text.
    EXPECT_EQ(KJSStructNameFromRuntimeType(QStringLiteral("{_NSRange=QQ}")), QStringLiteral("NSRange"));
    EXPECT_EQ(KJSStructNameFromRuntimeType(QStringLiteral("{CGRect={CGPoint=dd}{CGSize=dd}}")),
              QStringLiteral("CGRect"));
    EXPECT_TRUE(KJSStructNameFromRuntimeType(QStringLiteral("{?=ii}")).isEmpty());
    EXPECT_TRUE(KJSStructNameFromRuntimeType(QStringLiteral("{A=i}")).isEmpty());
    // Only digits count: a sign, a decimal point or empty text makes the answer false.
    EXPECT_TRUE(KJSStringIsNumber(QStringLiteral("12")));
    for (const char *notNumber : {"-1", "1.5", ""})
        EXPECT_FALSE(KJSStringIsNumber(QString::fromLatin1(notNumber))) << notNumber;
    EXPECT_EQ(KJSNameForJSType(5), QStringLiteral("kJSTypeObject"));
    EXPECT_TRUE(KJSNameForJSType(7).isNull());
    EXPECT_TRUE(KJSCharEquals("a", "a"));
    EXPECT_FALSE(KJSCharEquals("a", "b"));
}
