// The class registry of the script bridge: type encodings derived from C++ signatures, structure
// layouts, invocations and the messaging helpers.

#include "ns/ObjectRuntime.h"
#include "ns/BlockObject.h"

#include <ffi.h>
#include <gtest/gtest.h>

namespace {

struct Counter {
    int value = 0;
};
struct SpecialCounter : Counter {};

// Registers both classes once, in the initialiser of a function-local static, because the registry
// is shared by the whole process. Tests that use the classes call this first, so they can run
// alone or in any order.
ns::Class &counterClass() {
    static ns::Class &cls = [&]() -> ns::Class & {
        auto &c =
            ns::ObjectRuntime::shared().registerClass<Counter>(QStringLiteral("ObjectRuntimeTestCounter"));
        // A class method's lambda takes no receiver, while an instance method's takes the shared
        // pointer first. The parameters after it match the colons of the selector, so scaled:by:
        // has two.
        c.classMethod("counter", []() { return std::make_shared<Counter>(); })
            .method("add:",
                    [](const std::shared_ptr<Counter> &self, int amount) { return self->value += amount; })
            .method("scaled:by:", [](const std::shared_ptr<Counter> &, double a, float b) { return a * b; })
            .method("name", [](const std::shared_ptr<Counter> &) { return QStringLiteral("counter"); })
            .method("frame", [](const std::shared_ptr<Counter> &) { return QRectF(1, 2, 3, 4); })
            .method("reset", [](const std::shared_ptr<Counter> &self) { self->value = 0; })
            .addProperty(QStringLiteral("value"),
                         ns::Property{[](const ns::Id &self) {
                                          return ns::Id::number(self.as<Counter>()->value, 'i');
                                      },
                                      [](const ns::Id &self, const ns::Id &v) {
                                          self.as<Counter>()->value = v.value().toInt();
                                      },
                                      [](const ns::Id &v) { return v.isNumber(); }});
        // Names the class above as its parent, which is how a SpecialCounter answers add: without
        // registering a method of its own.
        ns::ObjectRuntime::shared().registerClass<SpecialCounter>(
            QStringLiteral("ObjectRuntimeTestSpecialCounter"), QStringLiteral("ObjectRuntimeTestCounter"));
        return c;
    }();
    return cls;
}

} // namespace

TEST(ObjectRuntime, EncodingsAreDerivedFromTheSignatures) {
    const ns::Class &cls = counterClass();
    // An encoding gives the result first, then @ for the receiver and : for the selector, then the
    // arguments. So add: becomes i@:i, an int from an int, and scaled:by: becomes d@:df. A QRectF
    // is described as a CGRect made of two structures of doubles.
    struct Case {
        const char *selector;
        const char *types;
    } cases[] = {{"add:", "i@:i"},
                 {"scaled:by:", "d@:df"},
                 {"name", "@@:"},
                 {"frame", "{CGRect={CGPoint=dd}{CGSize=dd}}@:"},
                 {"reset", "v@:"}};
    for (const Case &c : cases) {
        auto method = cls.instanceMethod(c.selector);
        // Stops here when a method is not found, since the next line reads through the pointer.
        ASSERT_TRUE(method) << c.selector;
        EXPECT_EQ(method->signature.types(), QByteArray(c.types)) << c.selector;
    }
    EXPECT_EQ(cls.classMethod("counter")->signature.types(), QByteArray("@@:"));
}

TEST(ObjectRuntime, InvocationsCallTheMethodAndReadTheResult) {
    counterClass();
    // A message to a class goes through an Id that wraps the class, in the same way as one to an
    // object.
    ns::Id counter = ns::ObjectRuntime::send(
        ns::Id::fromClass(ns::ObjectRuntime::shared().classNamed(QStringLiteral("ObjectRuntimeTestCounter"))),
        "counter");
    ASSERT_TRUE(counter.as<Counter>());
    auto signature = ns::ObjectRuntime::methodSignatureForSelector(counter, "add:");
    ASSERT_TRUE(signature);
    ns::Invocation invocation(*signature);
    invocation.setTarget(counter);
    invocation.setSelector("add:");
    // Arguments are passed by address, so the variable must have the type the signature gives,
    // here an int. The index is 2 because the target and the selector take places 0 and 1.
    const int five = 5;
    invocation.setArgument(&five, 2);
    ASSERT_TRUE(invocation.invoke());
    int result = 0;
    invocation.getReturnValue(&result);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(counter.as<Counter>()->value, 5);
    ns::Error error;
    // Borrows the valid signature of add:, so that the failure can come only from the selector,
    // which is not registered.
    ns::Invocation missing(*signature);
    missing.setTarget(counter);
    missing.setSelector("nothing:");
    EXPECT_FALSE(missing.invoke(&error));
    EXPECT_EQ(error.domain(), QStringLiteral("NSInvalidArgumentException"));
}

TEST(ObjectRuntime, ClassesKindsAndKeys) {
    counterClass();
    ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
    // Counter has no virtual functions, so the class must be found from the type of the pointer
    // that is passed in, not from the object behind it.
    auto special = ns::Id::fromObject(std::make_shared<SpecialCounter>());
    EXPECT_EQ(special.objectClass()->name(), QStringLiteral("ObjectRuntimeTestSpecialCounter"));
    EXPECT_TRUE(
        ns::ObjectRuntime::isKindOfClass(special, r.classNamed(QStringLiteral("ObjectRuntimeTestCounter"))));
    EXPECT_TRUE(ns::ObjectRuntime::respondsToSelector(special, "add:"));
    EXPECT_FALSE(r.classNamed(QStringLiteral("NoSuchClass")));
    ns::Id value;
    auto counter = ns::Id::fromObject(std::make_shared<Counter>());
    EXPECT_TRUE(ns::ObjectRuntime::setValueForKey(counter, ns::Id::number(3, 'i'), QStringLiteral("value")));
    EXPECT_TRUE(ns::ObjectRuntime::valueForKey(counter, QStringLiteral("value"), &value));
    EXPECT_EQ(value.value().toInt(), 3);
    // The property's third function accepts numbers only, so a string is refused for this key.
    EXPECT_FALSE(ns::ObjectRuntime::validateValueForKey(counter, ns::Id::fromValue(QStringLiteral("x")),
                                                        QStringLiteral("value")));
    EXPECT_FALSE(ns::ObjectRuntime::valueForKey(counter, QStringLiteral("missing"), &value));
    // Plain values answer too: a map looks the key up among its entries, and a list is read by
    // position.
    ns::Id dictionary = ns::Id::fromValue(QVariantMap{{QStringLiteral("k"), 1}});
    EXPECT_TRUE(ns::ObjectRuntime::valueForKey(dictionary, QStringLiteral("k"), &value));
    EXPECT_EQ(
        ns::ObjectRuntime::objectAtIndexedSubscript(ns::Id::fromValue(QVariantList{7, 8}), 1).value().toInt(),
        8);
    // An index past the end gives nil instead of failing.
    EXPECT_TRUE(ns::ObjectRuntime::objectAtIndexedSubscript(ns::Id::fromValue(QVariantList{7}), 4).isNil());
}

TEST(ObjectRuntime, PlainValuesKeepTheirNumberTypes) {
    // A number keeps its C type as an encoding character: a boolean is 'c' and a 64-bit integer
    // 'q'.
    EXPECT_EQ(ns::Id::boolean(true).numberType(), 'c');
    EXPECT_EQ(ns::Id::number(120, 'c').value().toInt(), 120);
    EXPECT_EQ(ns::Id::fromValue(QVariant(qint64(1))).numberType(), 'q');
    EXPECT_EQ(ns::Id::fromValue(QStringLiteral("s")).objectClass()->name(), QStringLiteral("NSString"));
    // Null and nil are distinct: null is asked for by name, while an invalid QVariant turns into
    // nil.
    EXPECT_TRUE(ns::Id::null().isNull());
    EXPECT_TRUE(ns::Id::fromValue(QVariant()).isNil());
    auto object = std::make_shared<Counter>();
    counterClass();
    // The Id made here is a temporary that dies with the statement, so object stays the one strong
    // owner and the reset below frees the counter.
    ns::WeakId weak(ns::Id::fromObject(object));
    EXPECT_FALSE(weak.lock().isNil());
    object.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weak.lock().isNil());
}

TEST(ObjectRuntime, StructureLayoutsFollowTheCAlignment) {
    // Members are padded to their own alignment and the total to the largest one. {B=ci} puts the
    // char at 0 and the int at 4, giving 8. {E=[3s]c} has 6 bytes of shorts and a char, and 7
    // rounds up to 8. {D={A=id}c} puts its char at 16, and 17 rounds up to 24. The union in round
    // brackets is as large as its largest member, and quoted field names take no part.
    struct Case {
        const char *type;
        size_t size;
        size_t alignment;
    } cases[] = {{"{A=id}", 16, 8},
                 {"{B=ci}", 8, 4},
                 {"{C=\"a\"c\"b\"d}", 16, 8},
                 {"{D={A=id}c}", 24, 8},
                 {"{E=[3s]c}", 8, 2},
                 {"(F=id)", 8, 8},
                 {"{G=}", 0, 1},
                 {"{CGRect={CGPoint=dd}{CGSize=dd}}", 32, 8},
                 {"^{H=i}", 8, 8},
                 {"r*", 8, 8}};
    for (const Case &c : cases) {
        size_t size = 0, alignment = 0;
        ASSERT_TRUE(ns::typeEncodingSizeAndAlignment(c.type, &size, &alignment)) << c.type;
        EXPECT_EQ(size, c.size) << c.type;
        EXPECT_EQ(alignment, c.alignment) << c.type;
    }
    // Just one complete type with a size will do: these are unclosed, empty, void or followed by
    // more text.
    for (const char *bad : {"{A=i", "", "v", "{A=i}i", "[3"})
        EXPECT_FALSE(ns::typeEncodingSizeAndAlignment(bad, nullptr, nullptr)) << bad;
    // The digits are frame offsets and are dropped when the types are split: @0, :8 and ^{A=id}16
    // leave three arguments, the last being the pointer at index 2.
    auto signature = ns::MethodSignature::signatureWithObjCTypes("v24@0:8^{A=id}16");
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->numberOfArguments(), 3u);
    EXPECT_EQ(signature->argumentTypeAtIndex(2), QByteArray("^{A=id}"));
    EXPECT_FALSE(ns::MethodSignature::signatureWithObjCTypes("{broken"));
}

TEST(ObjectRuntime, BlocksCallTheirCallableThroughTheClosure) {
    // In a block's encoding @? stands for the block itself, and the callable does not get it:
    // args[0] is the first int. The result goes through ffi_arg because libffi expects integer
    // results narrower than a register to be widened to that type.
    auto block = ns::BlockObject::make("i@?ii", [](void *result, void **args) {
        *static_cast<ffi_arg *>(result) =
            ffi_arg(*static_cast<int *>(args[0]) - *static_cast<int *>(args[1]));
    });
    ASSERT_TRUE(block->callAddress());
    // The C function takes the block as a leading parameter before the declared ones, so 9 and 4
    // arrive as args[0] and args[1] and give 5.
    auto function = reinterpret_cast<int (*)(void *, int, int)>(block->callAddress());
    EXPECT_EQ(function(block.get(), 9, 4), 5);
    // A structure result gives a block without a call address, so callers have to check for null
    // before they call.
    EXPECT_FALSE(ns::BlockObject::make("{A=ii}@?", [](void *, void **) {})->callAddress());
    EXPECT_EQ(ns::Id::fromObject(block).objectClass()->name(), QStringLiteral("NSBlock"));
}
