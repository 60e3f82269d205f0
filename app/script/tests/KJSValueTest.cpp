// Bridged values: construction, script and native forms, coercion, storage, protection.

#include "KJSTestClasses.h"
#include "KJSTestSupport.h"

#include "script/KJSConversions.h"
#include "script/KJSSymbolManager.h"

namespace {
// Fills the whole 64-bit slot, whatever the type code, so a narrow code can be checked to read
// only its own low bytes: 0xff under 'c' is -1 and under 'C' is 255.
KJSValuePtr scalar(char type, quint64 bits, const KJSRuntime::Ptr &runtime) {
    KJSCValue c;
    c.type = type;
    c.value.unsignedLongLongValue = bits;
    return KJSValue::valueWithCValue(c, runtime);
}
} // namespace

TEST_F(KJSTest, ValuesOfInstancesNilAndClasses) {
    runtime->dispatchOnQueue([&] {
        // A nil object still gives a value, one that says it is null, and not an empty pointer.
        EXPECT_TRUE(KJSValue::valueWithInstance(ns::Id(), runtime)->isNull());
        KJSValuePtr cls = KJSValue::valueWithInstance(
            ns::Id::fromClass(ns::ObjectRuntime::shared().classNamed(QStringLiteral("NSString"))), runtime);
        EXPECT_TRUE(cls->isClass());
        EXPECT_FALSE(cls->isInstance());
        KJSValuePtr string = KJSValue::valueWithInstance(ns::Id::fromValue(QStringLiteral("s")), runtime);
        JSValueRef wrapper = string->JSValueRef_();
        // Going from a value to its script wrapper and back must give the same KJSValue object, so
        // the pointers are compared and not the contents.
        EXPECT_EQ(KJSValue::valueWithJSValueRef(wrapper, runtime), string);
        EXPECT_EQ(KJSValue::valueWithJSValueRef(string->JSValueRef_(), runtime), string);
    });
}

TEST_F(KJSTest, ScalarScriptForms) {
    runtime->dispatchOnQueue([&] {
        JSContextRef context = runtime->contextRef();
        // The slot's own member read with its sign and width: the script form and the double reader
        // give `expected`, the long long reader `asLongLong` (the unsigned long codes from the same bits).
        struct Case {
            char type;
            quint64 bits;
            // A double holds 53 significant bits, so 0x8000000000000001 is rounded to 2 to the
            // 63rd, in the expected number as well as in the result. The long long reader keeps
            // the last bit and gives the minimum plus 1.
            double expected;
            qint64 asLongLong;
        } cases[] = {
            {'Q', ~0ull, 18446744073709551615.0, -1},
            {'Q', 0x8000000000000001ull, 9223372036854775809.0, std::numeric_limits<qint64>::min() + 1},
            {'L', ~0ull, 18446744073709551615.0, -1},
            {'q', ~0ull, -1, -1},
            {'q', 0x8000000000000000ull, -9223372036854775808.0, std::numeric_limits<qint64>::min()},
            {'l', ~0ull, -1, -1},
            {'c', 0xff, -1, -1},
            {'C', 0xff, 255, 255},
            {'s', 0xffff, -1, -1},
            {'S', 0xffff, 65535, 65535},
            {'i', 0xffffffff, -1, -1},
            {'I', 0xffffffff, 4294967295.0, 4294967295LL}};
        for (const Case &c : cases) {
            const KJSValuePtr value = scalar(c.type, c.bits, runtime);
            JSValueRef ref = value->JSValueRef_();
            ASSERT_TRUE(JSValueIsNumber(context, ref)) << c.type;
            EXPECT_EQ(JSValueToNumber(context, ref, nullptr), c.expected) << c.type;
            EXPECT_EQ(value->toDouble(), c.expected) << c.type;
            EXPECT_EQ(value->toLongLong(), c.asLongLong) << c.type;
            // Only the lowest byte decides: 0x8000000000000000 is not zero, yet its low byte is,
            // so it reads as false.
            EXPECT_EQ(value->toBOOL(), (c.bits & 0xff) != 0) << c.type;
        }
        // A boolean is its byte.
        const KJSValuePtr boolean = scalar('B', 0x102, runtime);
        JSValueRef b = boolean->JSValueRef_();
        EXPECT_TRUE(JSValueIsBoolean(context, b));
        EXPECT_TRUE(JSValueToBoolean(context, b));
        // The low byte of 0x102 is 2. A script sees true, but the number readers give the byte
        // itself and do not turn it into 1.
        EXPECT_EQ(boolean->toDouble(), 2);
        EXPECT_EQ(boolean->toLongLong(), 2);
        // The codes without a number differ in script form: a null C string is null, void is
        // undefined, and a selector has no form at all, so its reference is empty.
        EXPECT_TRUE(JSValueIsNull(context, KJSValue::valueWithPointer(nullptr, '*', runtime)->JSValueRef_()));
        EXPECT_TRUE(JSValueIsUndefined(context, scalar('v', 0, runtime)->JSValueRef_()));
        EXPECT_FALSE(scalar(':', 0, runtime)->JSValueRef_());
        KJSValuePtr i = scalar('i', 5, runtime);
        // A plain C number has no object form, so toObject is nil even though the same value has a
        // script form.
        EXPECT_TRUE(i->toObject().isNil());
        EXPECT_EQ(JSValueToNumber(context, i->JSValueRef_(), nullptr), 5);
    });
}

// The floating codes: the value itself for the double reader and the script form, truncated towards
// zero (and clamped) for the long long reader; a pointer to a double reads the double, and a code
// that is no number reads its slot as a double.
TEST_F(KJSTest, FloatingCodesAndPointersReadNatively) {
    runtime->dispatchOnQueue([&] {
        struct Floating {
            char type;
            double value;
            qint64 truncated;
        } floating[] = {{'f', 2.75, 2},
                        {'f', -2.75, -2},
                        {'d', -7.5, -7},
                        {'d', 1e300, std::numeric_limits<qint64>::max()}};
        for (const Floating &f : floating) {
            KJSCValue c;
            c.type = f.type;
            // A float has to be stored through its own member, since a double's bytes read as a
            // float would give another number. The sample 2.75 is exact in both widths, so it can
            // be compared for equality.
            if (f.type == 'f')
                c.value.floatValue = float(f.value);
            else
                c.value.doubleValue = f.value;
            const KJSValuePtr v = KJSValue::valueWithCValue(c, runtime);
            EXPECT_EQ(v->toDouble(), f.value) << f.type << f.value;
            EXPECT_EQ(v->toLongLong(), f.truncated) << f.type << f.value;
            EXPECT_EQ(JSValueToNumber(runtime->contextRef(), v->JSValueRef_(), nullptr), f.value)
                << f.type << f.value;
        }
        double pointed = 4.25;
        // The value is given the address of the local, which must stay alive until the read.
        EXPECT_EQ(KJSValue::valueWithPointer(&pointed, '^', runtime)->toDouble(), 4.25);
        KJSCValue other;
        other.type = ':';
        other.value.doubleValue = 1.5;
        EXPECT_EQ(KJSValue::valueWithCValue(other, runtime)->toDouble(), 1.5);
    });
}

TEST_F(KJSTest, CoercionToParameterTypes) {
    runtime->dispatchOnQueue([&] {
        // These blocks already run on the runtime's queue, hence the evaluation that does no
        // queueing of its own.
        auto fromScript = [&](const char *script) {
            return runtime->evaluateNoQueue(QString::fromLatin1(script), QUrl());
        };
        // A string becomes a char through its first character: 'xyz' gives 120, the code of x.
        // Fractions are cut towards zero, so -3.9 gives -3, and NaN gives 0. Numbers beyond an int
        // are clamped, as 1e300 shows, but 70000 as a short keeps its low 16 bits: 70000 - 65536 =
        // 4464. An empty string is false.
        struct Case {
            const char *script;
            const char *type;
            char code;
            qint64 slot;
        } cases[] = {{"'xyz'", "c", 'c', 120},
                     {"'A'", "c", 'c', 65},
                     {"300", "s", 's', 300},
                     {"70000", "s", 's', 4464},
                     {"3.9", "i", 'i', 3},
                     {"-3.9", "i", 'i', -3},
                     {"NaN", "i", 'i', 0},
                     {"1e300", "i", 'i', 2147483647},
                     {"-1e300", "i", 'i', -2147483648LL},
                     {"Infinity", "q", 'q', 9223372036854775807LL},
                     {"true", "B", 'B', 1},
                     {"''", "B", 'B', 0}};
        for (const Case &c : cases) {
            KJSValuePtr v = fromScript(c.script);
            ASSERT_TRUE(v->pushJSValueToNativeType(c.type)) << c.script;
            EXPECT_EQ(v->cValue().type, c.code) << c.script;
            qint64 slot = 0;
            // Each code is read through the member of its own width, because the other bytes of
            // the slot are not part of the result.
            switch (c.code) {
            case 'c':
                slot = v->cValue().value.charValue;
                break;
            case 's':
                slot = v->cValue().value.shortValue;
                break;
            case 'i':
                slot = v->cValue().value.intValue;
                break;
            case 'B':
                slot = v->cValue().value.ucharValue;
                break;
            default:
                slot = v->cValue().value.longLongValue;
                break;
            }
            EXPECT_EQ(slot, c.slot) << c.script << " as " << c.type;
        }
        KJSValuePtr n = fromScript("5");
        // A type that cannot be converted to leaves the slot untouched, with its type code still
        // 0.
        EXPECT_FALSE(n->pushJSValueToNativeType(":"));
        EXPECT_EQ(n->cValue().type, 0);
        KJSValuePtr undefinedValue = fromScript("undefined");
        // Here false does not mean an untouched slot: undefined sets the code to '@' with a nil
        // object and still answers false, whereas null gives true.
        EXPECT_FALSE(undefinedValue->pushJSValueToNativeType("@"));
        EXPECT_EQ(undefinedValue->cValue().type, '@');
        EXPECT_TRUE(undefinedValue->instance().isNil());
        EXPECT_TRUE(fromScript("null")->pushJSValueToNativeType("@"));
        KJSValuePtr text = fromScript("'hi'");
        ASSERT_TRUE(text->pushJSValueToNativeType("*"));
        EXPECT_STREQ(text->cValue().value.cStringLocation, "hi");
    });
}

TEST_F(KJSTest, ProtectionIsCounted) {
    KJSValuePtr object = runtime->evaluateScript(QStringLiteral("({})"));
    ASSERT_TRUE(object);
    object->protect();
    object->protect();
    object->unprotect();
    // Two protects and one unprotect leave 1. The next unprotect brings the count to 0, and the
    // one after that has nothing to release and must throw.
    EXPECT_EQ(object->protectCount(), 1);
    object->unprotect();
    try {
        object->unprotect();
        FAIL() << "no exception";
    } catch (const KJSNativeException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Unprotect Exception"));
        EXPECT_EQ(e.reason(), QStringLiteral("-unprotect called too many times"));
    }
    // The misuse is logged as well as thrown, so it leaves a trace even where the exception is
    // swallowed.
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("unprotect called too many times for ")));
}

TEST_F(KJSTest, AProtectedFunctionSurvivesCollection) {
    // The function is stored in no script variable, so no global keeps it reachable when
    // garbageCollect runs before the call.
    KJSValuePtr function = runtime->evaluateScript(QStringLiteral("(function () { return 11; })"));
    ASSERT_TRUE(function);
    function->protect();
    runtime->garbageCollect();
    KJSValuePtr result = function->callWithArguments({});
    ASSERT_TRUE(result);
    runtime->dispatchOnQueue([&] { EXPECT_EQ(result->toDouble(), 11); });
    function->unprotect();
}

TEST_F(KJSTest, CallWithANativeStringArgumentDeliversAWrapper) {
    // The script joins both answers into one string. A wrapped NSString reports the type function
    // and passes instanceof, giving "functiontrue", while a plain script string would report
    // string.
    KJSValuePtr function = runtime->evaluateScript(
        QStringLiteral("(function (s) { return typeof s + (s instanceof NSString); })"));
    KJSValuePtr result = function->callWithArguments(
        {KJSValue::valueWithInstance(ns::Id::fromValue(QStringLiteral("x")), runtime)});
    runtime->dispatchOnQueue(
        [&] { EXPECT_EQ(result->toObject().value().toString(), QStringLiteral("functiontrue")); });
}

TEST_F(KJSTest, StructureStringsAndFields) {
    runtime->dispatchOnQueue([&] {
        KJSValuePtr rect = runtime->evaluateNoQueue(QStringLiteral("CGRectMake(0, 0, 10, 20)"), QUrl());
        ASSERT_TRUE(rect && rect->isStruct());
        EXPECT_EQ(rect->structToString(), QStringLiteral("{{0, 0}, {10, 20}}"));
        EXPECT_EQ(rect->structSize(), 32u);
        KJSValuePtr width =
            KJSValue::valueWithJSValueRef(JSValueMakeNumber(runtime->contextRef(), 7), runtime);
        // The field is a view into the bytes of rect and not a copy. Setting its width to 7
        // therefore changes rect from 10 by 20 to 7 by 20, as the next check shows.
        KJSValuePtr size = rect->valueFromStructFieldNamed(QStringLiteral("size"));
        EXPECT_TRUE(size->setValueOnStructFieldNamed(width, QStringLiteral("width")));
        EXPECT_EQ(rect->toCGRect(), QRectF(0, 0, 7, 20));
        KJSValuePtr point = runtime->evaluateNoQueue(QStringLiteral("CGPointMake(3, 4)"), QUrl());
        // A whole nested structure can be assigned too: the point replaces both origin coordinates
        // and leaves the size alone.
        EXPECT_TRUE(rect->setValueOnStructFieldNamed(point, QStringLiteral("origin")));
        EXPECT_EQ(rect->toCGRect(), QRectF(3, 4, 7, 20));
        EXPECT_FALSE(rect->setValueOnStructFieldNamed(width, QStringLiteral("nope")));
        // toObject answers a copy of the bytes, never the buffer.
        const QByteArray bytes = rect->toObject().value().toByteArray();
        // Four doubles of 8 bytes. The first is the origin's x, which the assignment above set to
        // 3.
        ASSERT_EQ(bytes.size(), 32);
        double first = 0;
        std::memcpy(&first, bytes.constData(), 8);
        EXPECT_EQ(first, 3);
        KJSValuePtr range = runtime->evaluateNoQueue(QStringLiteral("NSMakeRange(1, 2)"), QUrl());
        // The type text of a range carries no field names, and the string form answers with a
        // placeholder that quotes the type instead of failing.
        EXPECT_EQ(range->structToString(), QStringLiteral("<unable to parse {NSRange=QQ}>"));
    });
}

TEST_F(KJSTest, ANestedViewKeepsItsParentAlive) {
    // Declared outside the block so that it outlives the local rect. After the block only this
    // nested view is left to hold the parent's bytes.
    KJSValuePtr size;
    runtime->dispatchOnQueue([&] {
        KJSValuePtr rect = runtime->evaluateNoQueue(QStringLiteral("CGRectMake(1, 2, 3, 4)"), QUrl());
        size = rect->valueFromStructFieldNamed(QStringLiteral("size"));
    });
    // Collecting between the two blocks gives the parent its chance to go away, and reading 3 by 4
    // afterwards shows that its bytes are still there.
    runtime->garbageCollect();
    runtime->dispatchOnQueue([&] { EXPECT_EQ(size->toCGSize(), QSizeF(3, 4)); });
}

TEST_F(KJSTest, FieldsOfEveryScalarCode) {
    KJSSymbolManager::sharedManager().parseBridgeString(
        "<signatures><struct name='KJSTestMixed' "
        "type='{KJSTestMixed=&quot;c&quot;c&quot;s&quot;s&quot;b&quot;B&quot;i&quot;i&quot;q&quot;q&quot;f&"
        "quot;f&quot;d&quot;d}'/></signatures>");
    KJSSymbolPtr mixed = KJSSymbol::symbolForName(QStringLiteral("KJSTestMixed"));
    ASSERT_TRUE(mixed);
    runtime->dispatchOnQueue([&] {
        KJSValuePtr value = KJSValue::valueWithSymbol(mixed, runtime);
        KJSCValue c;
        c.type = '{';
        value->setCValue(c);
        value->setSymbol(mixed);
        // With C alignment the fields start at 0 (c), 2 (s), 4 (b), 8 (i), 16 (q), 24 (f) and 32
        // (d), and the last double ends at 40.
        ASSERT_EQ(value->structSize(), 40u);
        const char *names[] = {"c", "s", "b", "i", "q", "f", "d"};
        for (const char *name : names) {
            KJSValuePtr three =
                KJSValue::valueWithJSValueRef(JSValueMakeNumber(runtime->contextRef(), 3), runtime);
            EXPECT_TRUE(value->setValueOnStructFieldNamed(three, QString::fromLatin1(name))) << name;
            KJSValuePtr read = value->valueFromStructFieldNamed(QString::fromLatin1(name));
            // Writing converts the script's 3 to the field's own type, so the boolean field stores
            // true and reads back as 1 while the others keep 3.
            EXPECT_EQ(read->toDouble(), name[0] == 'b' ? 1 : 3) << name;
        }
    });
}

TEST_F(KJSTest, LiveValuesAreCounted) {
    // The count covers the whole process and may include values the fixture holds, so only the
    // difference from this start is checked.
    const qint64 before = KJSValue::countOfLiveInstances();
    {
        // The inner scope destroys the value, so its removal from the count can be seen right
        // after it.
        KJSValuePtr v = KJSValue::valueWithInstance(ns::Id::fromValue(1), runtime);
        EXPECT_EQ(KJSValue::countOfLiveInstances(), before + 1);
    }
    EXPECT_EQ(KJSValue::countOfLiveInstances(), before);
    KJSValue::setCaptureJSValueInstancesForDebugging(true);
    KJSValuePtr captured = KJSValue::valueWithInstance(ns::Id::fromValue(2), runtime);
    // Switched off at once because the setting is global and would otherwise affect later values.
    // A value made while it was on stays in the list and keeps its recorded stack, as the checks
    // below show.
    KJSValue::setCaptureJSValueInstancesForDebugging(false);
    auto live = KJSValue::liveInstancesPointerArray();
    EXPECT_NE(std::find(live.begin(), live.end(), captured), live.end());
    EXPECT_FALSE(captured->debugStackFromInit().isEmpty());
}

TEST_F(KJSTest, SerializedFunctionsAreCallable) {
    runtime->dispatchOnQueue([&] {
        // The text is a function without a name, which JavaScript accepts as an expression but not
        // as a statement of its own, so it has to reach the engine as an expression.
        KJSValuePtr f =
            KJSValue::valueWithSerializedJSFunction(QStringLiteral("function () { return 9; }"), runtime);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->isJSFunction());
    });
}
