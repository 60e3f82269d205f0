// Native calls: argument checks, coercion, results, structures and libffi types.

#include "KJSTestClasses.h"
#include "KJSTestSupport.h"

#include "ns/BlockObject.h"
#include "script/KJSFFI.h"
#include "script/KJSSymbolManager.h"

// Calls native functions and methods from scripts and directly through KJSFFI, then checks
// results, refusals, structure layout and libffi types. A refused call answers undefined and
// leaves its reason for lastReason(), so the refusal tests check the answer, the reason or both.
// The tests that check arguments or invoke a symbol themselves do so inside dispatchOnQueue, while
// text(), number() and evaluateScript() start from outside it. The KJSTest functions keep their
// counters in globals, and the symbol manager is shared, so a test that depends on either resets
// or restores it.
TEST_F(KJSTest, ArgumentCountAndTypeChecks) {
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestThing.thing().add_to_(1)")), QStringLiteral("undefined"));
    EXPECT_EQ(lastReason(),
              QStringLiteral("Method add:to: requires 2 arguments, but JavaScript passed 1 argument"));
    // A native typed result passed on natively is not converted between number types; a script number is.
    KJSSymbolPtr half =
        KJSSymbol::symbolForName(QStringLiteral("KJSTestThing"))->instanceMethodNamed(QStringLiteral("half"));
    ASSERT_TRUE(half);
    runtime->dispatchOnQueue([&] {
        // A symbol of type retval with runtime type i stands in for the result of an earlier
        // native call that returned an int.
        auto retval = std::make_shared<KJSSymbol>();
        retval->setSymbolType(QStringLiteral("retval"));
        retval->setRuntimeType(QStringLiteral("i"));
        KJSValuePtr intResult = KJSValue::valueWithSymbol(retval, runtime);
        ns::Error error;
        // Here i meets the d that half declares, and the check fails instead of widening the int.
        EXPECT_FALSE(KJSFFI::checkArgumentsWithSymbol(half, {intResult}, false, &error));
        EXPECT_EQ(error.code(), 2);
        EXPECT_EQ(error.description(),
                  QStringLiteral("Argument at index 0 is of the wrong type. Got i when d was needed."));
        // evaluateScript would be refused inside dispatchOnQueue, so the script number is made
        // with evaluateNoQueue.
        KJSValuePtr scriptNumber = runtime->evaluateNoQueue(QStringLiteral("4"), QUrl());
        EXPECT_TRUE(KJSFFI::checkArgumentsWithSymbol(half, {scriptNumber}, false, nullptr));
    });
    // The variable t stays in the runtime's global object, which is why the ping call below can
    // still use it.
    EXPECT_EQ(number("var t = KJSTestThing.thing(); t.half_(5)"), 2.5);
    // A method without parameters has no argument list: the signature's count refuses it.
    runtime->evaluateScript(QStringLiteral("t.ping(1)"));
    EXPECT_EQ(lastReason(),
              QStringLiteral("ObjC method ping requires 0 arguments, but JavaScript passed 1 argument"));
}

TEST_F(KJSTest, ResultsByReturnType) {
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestThing.thing().isBig_(20)")), QStringLiteral("number"));
    // The declared return type decides the script type: this answer is the number 1, so comparing
    // it with true by === would fail, while isSmall_ gives a real boolean.
    EXPECT_EQ(number("KJSTestThing.thing().isBig_(20)"), 1);
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestThing.thing().isSmall_(2)")), QStringLiteral("boolean"));
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestNothing()")), QStringLiteral("undefined"));
    // A null object result must stay distinct from the undefined of a function without a result.
    EXPECT_EQ(text(QStringLiteral("KJSTestNullObject() === null")), QStringLiteral("true"));
    EXPECT_EQ(number("KJSTestAddInts(2, 3)"), 5);
}

TEST_F(KJSTest, ARectangleArrivesAsTextAtAnObjectParameter) {
    // The four numbers are regrouped as origin and size: 0, 0, 10, 20 becomes {{0, 0}, {10, 20}}.
    EXPECT_EQ(text(QStringLiteral("KJSTestThing.thing().describe_(CGRectMake(0, 0, 10, 20))")),
              QStringLiteral("<{{0, 0}, {10, 20}}>"));
}

TEST_F(KJSTest, RuntimeCallsReceiveTheBridgedValues) {
    // The === comparison holds only if the very same script object comes back; an equal copy would
    // fail.
    EXPECT_EQ(text(QStringLiteral("var o = {k: 3}; KJSTestThing.thing().runtimeEcho(o) === o")),
              QStringLiteral("true"));
}

TEST_F(KJSTest, AStructureOfAnIntAndADoublePassesAtItsCAlignment) {
    // The counter is a global that other tests also raise, so it starts from zero here.
    KJSTestReadCount = 0;
    // The fields are added natively: 3 + 2.5 = 5.5. The count and the two recorded fields then
    // show that one call received both values intact.
    EXPECT_EQ(number("var s = KJSTestMakeIntDouble(3, 2.5); KJSTestReadIntDouble(s)"), 5.5);
    EXPECT_EQ(KJSTestReadCount, 1);
    EXPECT_EQ(KJSTestLastInt, 3);
    EXPECT_EQ(KJSTestLastDouble, 2.5);
    EXPECT_EQ(number("s.d"), 2.5);
    // Fields assigned by the script must reach the bytes passed on: 1 + 4.25 = 5.25.
    EXPECT_EQ(number("s.d = 4.25; s.i = 1; KJSTestReadIntDouble(s)"), 5.25);

    KJSSymbolPtr symbol = KJSSymbol::symbolForName(QStringLiteral("KJSTestIntDouble"));
    ASSERT_TRUE(symbol);
    // The bridge's size and offsets are compared with the compiler's own, since the native
    // function reads the structure by the latter.
    EXPECT_EQ(symbol->structSize(), sizeof(KJSTestIntDouble));
    EXPECT_EQ(symbol->structFieldNamed(QStringLiteral("i"))->offset, offsetof(KJSTestIntDouble, i));
    EXPECT_EQ(symbol->structFieldNamed(QStringLiteral("d"))->offset, offsetof(KJSTestIntDouble, d));
    ffi_type *type = KJSFFI::ffiTypeForStructure(symbol->runtimeTypeBytes());
    ASSERT_TRUE(type);
    // ffi_get_struct_offsets writes one offset for each element, so the count must be known to be
    // 2 before the array of two is handed over.
    ASSERT_EQ(KJSFFI::countOfElementsInType(type), 2u);
    size_t offsets[2] = {};
    ASSERT_EQ(ffi_get_struct_offsets(FFI_DEFAULT_ABI, type, offsets), FFI_OK);
    EXPECT_EQ(offsets[0], 0u);
    // The int fills bytes 0 to 3, and 4 bytes of padding bring the double to offset 8; packed
    // without padding it would start at 4.
    EXPECT_EQ(offsets[1], 8u);
    // 4 bytes of int, 4 of padding and 8 of double make 16. The call for the offsets also lays out
    // the type, so its size is valid by now.
    EXPECT_EQ(type->size, 16u);
}

TEST_F(KJSTest, AStructureResultOfAnUnknownStructureIsSizedByItsType) {
    // The structure goes straight from one native result into the next call's argument, so a wrong
    // size in either direction would spoil the sum 1 + 2.5.
    EXPECT_EQ(number("KJSTestReadUnknown(KJSTestMakeUnknown(1, 2.5))"), 3.5);
}

TEST_F(KJSTest, AValueThatIsNotAStructureIsRefusedForAStructureParameter) {
    KJSTestReadCount = 0;
    EXPECT_EQ(text(QStringLiteral("typeof KJSTestReadIntDouble(5)")), QStringLiteral("undefined"));
    // Undefined alone would not show that the native function was left alone; the count still at 0
    // does.
    EXPECT_EQ(KJSTestReadCount, 0);
    EXPECT_TRUE(lastReason().startsWith(QStringLiteral("Argument at index 0 is of the wrong type.")));
}

TEST_F(KJSTest, StructureTypes) {
    ffi_type *rect = KJSFFI::ffiTypeForStructure("{CGRect={CGPoint=dd}{CGSize=dd}}");
    ASSERT_TRUE(rect);
    // Asking again for the same encoding gives the same pointer, so the type is shared between
    // callers.
    EXPECT_EQ(rect, KJSFFI::ffiTypeForStructure("{CGRect={CGPoint=dd}{CGSize=dd}}"));
    ASSERT_EQ(KJSFFI::countOfElementsInType(rect), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rect->elements[i]->type, FFI_TYPE_STRUCT);
        EXPECT_EQ(KJSFFI::countOfElementsInType(rect->elements[i]), 2u);
    }
    // A structure whose name is ? counts as having no elements, although two ints are spelled out.
    EXPECT_EQ(KJSFFI::countOfElementsInType(KJSFFI::ffiTypeForStructure("{?=ii}")), 0u);
    // Without the braces the text is no structure encoding, and the answer is null.
    EXPECT_FALSE(KJSFFI::ffiTypeForStructure("CGRect"));
    // Quoted field names do not end the element list.
    ffi_type *named = KJSFFI::ffiTypeForStructure("{CGPoint=\"x\"d\"y\"d}");
    EXPECT_EQ(KJSFFI::countOfElementsInType(named), 2u);
    // The caret and the v after it form one pointer element, so the four characters give three
    // elements: pointer, int, object.
    ffi_type *pointers = KJSFFI::ffiTypeForStructure("{P=^vi@}");
    ASSERT_EQ(KJSFFI::countOfElementsInType(pointers), 3u);
    EXPECT_EQ(pointers->elements[0], &ffi_type_pointer);
    EXPECT_EQ(pointers->elements[1], &ffi_type_sint32);
}

TEST_F(KJSTest, ScalarLibffiTypes) {
    struct Case {
        char code;
        ffi_type *type;
    } cases[] = {{'@', &ffi_type_pointer}, {'B', &ffi_type_sint8},  {'C', &ffi_type_uint8},
                 {'s', &ffi_type_sint16},  {'i', &ffi_type_sint32}, {'l', &ffi_type_sint64},
                 {'L', &ffi_type_uint64},  {'q', &ffi_type_sint64}, {'f', &ffi_type_float},
                 {'d', &ffi_type_double},  {'v', &ffi_type_void},   {'?', nullptr}};
    for (const Case &c : cases)
        EXPECT_EQ(KJSFFI::ffiTypeAddressForTypeEncoding(c.code), c.type) << c.code;
    // 13 is libffi's FFI_TYPE_STRUCT; a number without a name here, such as 15, gives a null
    // string.
    EXPECT_EQ(KJSFFI::FFIType(13), QStringLiteral("struct"));
    EXPECT_TRUE(KJSFFI::FFIType(15).isNull());
}

TEST_F(KJSTest, AWeakValueWhoseObjectEndedIsRefused) {
    auto thing = std::make_shared<KJSTestThing>();
    // The value holds the object weakly, so the local shared pointer decides how long the object
    // lives.
    KJSValuePtr weak = KJSValue::valueWithWeakInstance(ns::Id::fromObject(thing), runtime);
    runtime->setObjectForKeyedSubscript(weak, QStringLiteral("weakThing"));
    // The call works while the object lives, which ties the later refusal to its end and not to
    // the setup.
    EXPECT_EQ(text(QStringLiteral("weakThing.ping()")), QStringLiteral("pong"));
    KJSSymbolPtr ping =
        KJSSymbol::symbolForName(QStringLiteral("KJSTestThing"))->instanceMethodNamed(QStringLiteral("ping"));
    thing.reset();
    runtime->dispatchOnQueue([&] {
        // The refused call still answers a value object holding undefined, not a null pointer.
        KJSValuePtr result =
            KJSFFI::ffiWithFunction(KJSValue::valueWithSymbol(ping, runtime), weak, {}, runtime)
                ->callFunction();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isUndefined());
    });
    EXPECT_TRUE(lastReason().contains(QStringLiteral("no longer exists")));
}

TEST_F(KJSTest, AFunctionWithoutAnArgumentListCalledWithArgumentsIsRefused) {
    // This entry names neither a result nor arguments, so there is no list to check the passed 1
    // against. The manager is shared, hence the second registration at the end.
    KJSSymbolManager::sharedManager().parseBridgeString(
        "<signatures><function name='KJSTestNothing'/></signatures>");
    runtime->evaluateScript(QStringLiteral("KJSTestNothing(1)"));
    // EXPECT lets the test run on after a failure; an ASSERT here would return before the function
    // is registered again.
    EXPECT_EQ(
        lastReason(),
        QStringLiteral("Function KJSTestNothing has no argument list, but JavaScript passed 1 argument"));
    // Registered again from the registry for the other tests.
    KJSSymbolManager::sharedManager().parseBridgeString(
        "<signatures><function name='KJSTestNothing'><retval type='v'/></function></signatures>");
}

TEST_F(KJSTest, ACallWhileAnotherRuntimeIsCurrentIsRefused) {
    KJSRuntime::Ptr other = KJSRuntime::create();
    KJSSymbolPtr ping =
        KJSSymbol::symbolForName(QStringLiteral("KJSTestThing"))->instanceMethodNamed(QStringLiteral("ping"));
    runtime->dispatchOnQueue([&] {
        KJSValuePtr thing =
            KJSValue::valueWithInstance(ns::Id::fromObject(std::make_shared<KJSTestThing>()), runtime);
        // The call below belongs to one runtime while the other is on top as current, which is the
        // mismatch under test.
        other->pushAsCurrentKJS();
        JSValueRef result =
            runtime->invokeFunction(KJSValue::valueWithSymbol(ping, runtime), thing, {}, nullptr);
        // The push is undone before anything is checked, so the other runtime does not stay
        // current.
        other->popAsCurrentKJS();
        EXPECT_TRUE(JSValueIsUndefined(runtime->contextRef(), result));
    });
    EXPECT_TRUE(lastReason().contains(QStringLiteral("another runtime")));
}

TEST_F(KJSTest, BlocksAreCalledThroughTheirClosure) {
    // The encoding reads int result, the block itself (@?), then two ints. The args array starts
    // at the first int, not at the block. libffi expects an integer result narrower than a
    // register to be written as a whole ffi_arg, hence the cast of the result pointer.
    auto block = ns::BlockObject::make("i@?ii", [](void *result, void **args) {
        *static_cast<ffi_arg *>(result) =
            ffi_arg(*static_cast<int *>(args[0]) * *static_cast<int *>(args[1]));
    });
    ASSERT_TRUE(block->callAddress());
    runtime->setObjectForKeyedSubscript(ns::Id::fromObject(block), QStringLiteral("times"));
    EXPECT_EQ(number("times(6, 7)"), 42);
    // A second call with other numbers shows that the arguments are read afresh for each call.
    EXPECT_EQ(number("times(2, 3)"), 6);
}
