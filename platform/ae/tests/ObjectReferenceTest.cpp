// Object references as other programs send them: built by form, read back from their descriptor, and
// anything that is no 'obj ' descriptor refused.
#include "ae/ObjectReference.h"
#include "ae/AppleEvent.h"

#include <gtest/gtest.h>

namespace {

using ae::ObjectReference;

// An empty map stands for every value that is not an 'obj ' descriptor, so a wrong type shows up
// as a failed form check in the caller.
QVariantMap fieldsOf(const QVariant &value) {
    ae::Descriptor descriptor;
    return ae::isDescriptor(value, &descriptor) && descriptor.type == QLatin1String("obj ")
               ? descriptor.value.toMap()
               : QVariantMap();
}

TEST(ObjectReference, EachFormTravelsAsTheObjectRecordAndReadsBack) {
    // With no container given, the reference belongs to the application. The layer then nests in
    // the document through its descriptor, which gives a two-level chain that the checks at the
    // end walk back.
    const ObjectReference document = ObjectReference::uniqueID("documents", QStringLiteral("a-b-c"));
    const ObjectReference layer = ObjectReference::index("scriptingLayers", 2, document.descriptor());
    struct Case {
        const char *name;
        ObjectReference reference;
        const char *form;
    };
    // An ordinal such as every or last shares the form code indx with a numeric index; the
    // selector's own value tells them apart.
    const Case cases[] = {
        {"by identifier", document, "ID  "},
        {"by index", layer, "indx"},
        {"by name", ObjectReference::named("layers", "Sky", document.descriptor()), "name"},
        {"every", ObjectReference::every("rectangles", layer.descriptor()), "indx"},
        {"last", ObjectReference::ordinal("graphics", ObjectReference::Ordinal::Last, layer.descriptor()),
         "indx"},
        {"property", ObjectReference::property("pbnd", layer.descriptor()), "prop"},
        {"range",
         ObjectReference::range(
             "graphics",
             ObjectReference::index("graphics", 0, ObjectReference::currentContainer()).descriptor(), {},
             layer.descriptor()),
         "rang"},
        {"relative", ObjectReference::relative("circles", true, layer.descriptor()), "rele"},
    };
    for (const Case &c : cases) {
        const QVariant descriptor = c.reference.descriptor();
        const QVariantMap fields = fieldsOf(descriptor);
        EXPECT_EQ(fields.value("form").toString(), QLatin1String(c.form)) << c.name;
        EXPECT_TRUE(fields.contains("from")) << c.name << ": the container always travels";
        const auto back = ObjectReference::fromDescriptor(descriptor);
        ASSERT_TRUE(back) << c.name;
        EXPECT_TRUE(*back == c.reference) << c.name;
    }
    EXPECT_TRUE(document.containerIsApplication());
    EXPECT_FALSE(layer.containerIsApplication());
    // Fatal because the container is dereferenced next.
    ASSERT_TRUE(layer.container());
    EXPECT_TRUE(*layer.container() == document);
    EXPECT_FALSE(document.container()) << "the application has no reference";
}

TEST(ObjectReference, IndexesOrdinalsRangesAndDirectionsReadAsTheyWereMeant) {
    // The index form carries either a number or an ordinal, and each reader must refuse the
    // other's kind: index 3 gives 3 and Ordinal::None, while every gives no number and
    // Ordinal::Every.
    const ObjectReference byIndex = ObjectReference::index("layers", 3);
    EXPECT_EQ(byIndex.indexValue(), 3);
    EXPECT_EQ(byIndex.ordinalValue(), ObjectReference::Ordinal::None);
    const ObjectReference every = ObjectReference::every("layers");
    EXPECT_FALSE(every.indexValue()) << "an ordinal is no number";
    EXPECT_EQ(every.ordinalValue(), ObjectReference::Ordinal::Every);
    EXPECT_EQ(ObjectReference::ordinal("layers", ObjectReference::Ordinal::Middle).ordinalValue(),
              ObjectReference::Ordinal::Middle);
    // An ordinal code nobody knows, and a name in the index form, are neither.
    const ObjectReference odd("layers", "indx", QVariant::fromValue(ae::Descriptor{"abso", QString("any ")}));
    EXPECT_EQ(odd.ordinalValue(), ObjectReference::Ordinal::None);
    EXPECT_FALSE(odd.indexValue());
    // Form and selector must both fit: the text two under indx gives no number, and neither does 7
    // under the name form, though it looks like one.
    EXPECT_FALSE(ObjectReference("layers", "indx", QStringLiteral("two")).indexValue());
    EXPECT_FALSE(ObjectReference::named("layers", "7").indexValue()) << "another form has no index";

    // This start is counted in the current container, a marker that must survive the trip through
    // a descriptor, as the containerIsCurrent check below shows.
    const QVariant start =
        ObjectReference::index("graphics", 1, ObjectReference::currentContainer()).descriptor();
    // The stop end and the container are both passed as empty values, so the start is the one end
    // that may read back as valid.
    const ObjectReference range = ObjectReference::range("graphics", start, {}, {});
    EXPECT_EQ(range.rangeStart(), start);
    EXPECT_FALSE(range.rangeStop().isValid()) << "a missing end stays missing";
    EXPECT_TRUE(ObjectReference::fromDescriptor(start)->containerIsCurrent());

    EXPECT_EQ(ObjectReference::relative("graphics", true, start).relativeIsAfter(), true);
    EXPECT_EQ(ObjectReference::relative("graphics", false, start).relativeIsAfter(), false);
    // A selector that names no direction must not read as after.
    EXPECT_FALSE(ObjectReference("graphics", "rele", QStringLiteral("sideways")).relativeIsAfter());
}

TEST(ObjectReference, AnythingButAnObjectRecordIsNoReference) {
    // The last value is the near miss: a plain map with the right field names but no 'obj ' type
    // around it. The two before it are descriptors of other types, so having some descriptor type
    // is not enough.
    const QVariant values[] = {QVariant(),
                               QVariant(QStringLiteral("documents")),
                               QVariant(3),
                               ae::nullDescriptor(),
                               ae::recordDescriptor({"key", "documents"}),
                               QVariant(QVariantMap{{"key", "documents"}, {"form", "indx"}, {"seld", 0}})};
    for (const QVariant &value : values)
        EXPECT_FALSE(ObjectReference::fromDescriptor(value)) << value.typeName();
    // A record of the object type missing its fields reads as an empty reference of the application.
    const auto bare =
        ObjectReference::fromDescriptor(QVariant::fromValue(ae::Descriptor{"obj ", QVariantMap()}));
    // Missing fields are not a failure, so callers must expect an empty key; without a from field
    // the container is taken to be the application.
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->key().isEmpty());
    EXPECT_TRUE(bare->containerIsApplication());
}

} // namespace
