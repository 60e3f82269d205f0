/*
 * Checks how type identifiers relate to each other, to filename extensions and to MIME types. The
 * declared types are first swept as a whole, then tables of cases pin single relations and lookups
 * in both directions. Extensions and MIME types without a declared type lead to dynamic
 * identifiers, which must give back what they were made from. The queries are static calls and the
 * tests share no state, so their order does not matter.
 */
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ns::TypeIdentifier;

// Sweeps the declarations themselves, so a newly declared type is covered without a case of its
// own. A supertype that is misspelt or not declared fails here, under the name of the type that
// lists it.
TEST(TypeIdentifier, EveryDeclaredTypeReachesTheRootAndNamesOnlyDeclaredSupertypes) {
    for (const QString &type : TypeIdentifier::declaredTypes()) {
        SCOPED_TRACE(type.toStdString());
        for (const QString &super : TypeIdentifier::supertypes(type))
            EXPECT_TRUE(TypeIdentifier::isDeclared(super));
        // Conformance follows supertypes upwards, so a chain that breaks off before the root fails
        // here even if its own links are declared.
        EXPECT_TRUE(TypeIdentifier::conformsTo(type, "public.item"));
        EXPECT_FALSE(TypeIdentifier::localizedDescription(type).isEmpty());
    }
}

TEST(TypeIdentifier, Conformance) {
    struct Case {
        const char *type, *super;
        bool conforms;
    };
    // The rows pin the rules of the relation: a type conforms to itself, case is ignored, and
    // conformance passes through intermediate types but never downwards. A type may have several
    // parents, as SVG is both an image and XML. A folder is a directory but not data, and an
    // undeclared identifier still conforms to itself.
    const Case cases[] = {
        {"public.png", "public.image", true},
        {"public.png", "public.data", true},
        {"public.png", "public.content", true},
        {"public.png", "public.png", true},
        {"PUBLIC.PNG", "public.Image", true},
        {"public.png", "public.jpeg", false},
        {"public.image", "public.png", false},
        {"public.heic", "public.heif-standard", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.comma-separated-values-text", "public.plain-text", false},
        {"public.json", "public.text", true},
        {"public.file-url", "public.url", true},
        {"public.folder", "public.directory", true},
        {"public.folder", "public.data", false},
        {"public.svg-image", "public.image", true},
        {"public.svg-image", "public.xml", true},
        {"com.adobe.pdf", "public.image", false},
        {"com.adobe.pdf", "public.composite-content", true},
        {"com.kestrelloom.multipage-tiff", "public.tiff", true},
        {"com.kestrelloom.mozjpeg", "public.jpeg", true},
        {"com.kestrelloom.animated-png", "public.image", true},
        {"com.kestrelloom.orvia.flat-pdf", "com.adobe.pdf", true},
        {"com.kestrelloom.orvia.image", "com.kestrelloom.orvia", true},
        {"com.kestrelloom.orviabrush", "com.apple.property-list", true},
        {"com.adobe.photoshop-image-layered", "public.image", true},
        {"public.movie", "public.image", false},
        {"public.mpeg-4", "public.movie", true},
        {"com.example.unknown", "com.example.unknown", true},
        {"com.example.unknown", "public.data", false},
        {"", "public.data", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TypeIdentifier::conformsTo(c.type, c.super), c.conforms) << c.type << " → " << c.super;
    // The order of supertypes counts too: the conformance rows would still pass if the image type
    // were no longer listed first.
    EXPECT_EQ(TypeIdentifier::supertypes("public.png").first(), "public.image");
}

// Each row must hold in both directions, so it names the preferred extension and MIME type. An
// alternative such as "tif" cannot stand in a row, because public.tiff answers "tiff"; those
// spellings are checked one way below the loop.
TEST(TypeIdentifier, ExtensionsAndMIMETypesBothWays) {
    struct Case {
        const char *type, *extension, *mime;
    };
    const Case cases[] = {
        {"public.png", "png", "image/png"},
        {"public.jpeg", "jpeg", "image/jpeg"},
        {"public.tiff", "tiff", "image/tiff"},
        {"com.compuserve.gif", "gif", "image/gif"},
        {"public.heic", "heic", "image/heic"},
        {"public.heif", "heif", "image/heif"},
        {"public.avif", "avif", "image/avif"},
        {"public.jpeg-2000", "jp2", "image/jp2"},
        {"public.jpeg-xl", "jxl", "image/jxl"},
        {"org.webmproject.webp", "webp", "image/webp"},
        {"com.microsoft.bmp", "bmp", "image/bmp"},
        {"com.truevision.tga-image", "tga", "image/x-tga"},
        {"com.ilm.openexr-image", "exr", "image/x-exr"},
        {"com.adobe.pdf", "pdf", "application/pdf"},
        {"com.adobe.photoshop-image", "psd", "image/vnd.adobe.photoshop"},
        {"public.svg-image", "svg", "image/svg+xml"},
        {"public.plain-text", "txt", "text/plain"},
        {"public.rtf", "rtf", "text/rtf"},
        {"public.json", "json", "application/json"},
        {"public.comma-separated-values-text", "csv", "text/csv"},
        {"com.kestrelloom.orvia", "orvia", "application/x-orvia"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TypeIdentifier::preferredFilenameExtension(c.type), c.extension);
        EXPECT_EQ(TypeIdentifier::preferredMIMEType(c.type), c.mime);
        EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension(c.extension), c.type);
        // Files often carry upper-case extensions, so "PNG" must find the same type as "png".
        EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension(QString(c.extension).toUpper()), c.type);
        EXPECT_EQ(TypeIdentifier::typeWithMIMEType(c.mime), c.type);
    }
    // Several extensions may lead to one type although only one comes back: "JPG" and "jpeg" both
    // find public.jpeg, whose preferred extension is "jpeg". A leading dot is ignored.
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension("JPG"), "public.jpeg");
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension(".tif"), "public.tiff");
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension("ovbrush"), "com.kestrelloom.orviabrush");
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension("ovstyle"), "com.kestrelloom.orvialayerstyle");
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension("NEF"), "public.camera-raw-image");
    // The charset can change the answer: "text/plain" alone gives public.plain-text in the table
    // above, while UTF-8 narrows it to public.utf8-plain-text. HTML stays public.html whatever
    // this charset says.
    EXPECT_EQ(TypeIdentifier::typeWithMIMEType("Text/Plain; charset=UTF-8"), "public.utf8-plain-text");
    EXPECT_EQ(TypeIdentifier::typeWithMIMEType("text/html; charset=iso-8859-1"), "public.html");
    // Qt treats a null and an empty QString as equal, so comparisons with QString() accept either.
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension(""), QString());
    // Own types that only refine another type have no extension of their own.
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension("com.kestrelloom.mozjpeg"), QString());
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension("public.image"), QString());
}

// The second argument restricts the candidates to types conforming to it. The same extension
// therefore finds public.xml among texts but nothing declared among images.
TEST(TypeIdentifier, ConformingToNarrowsTheLookUp) {
    EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension("xml", "public.text"), "public.xml");
    // No declared image type has the extension "xml": a dynamic type instead.
    const QString dynamic = TypeIdentifier::typeWithFilenameExtension("xml", "public.image");
    EXPECT_TRUE(TypeIdentifier::isDynamic(dynamic));
    // The extension survives the failed lookup, so a file of this type can still be named.
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension(dynamic), "xml");
}

TEST(TypeIdentifier, DynamicIdentifiersKeepTheirExtensionOrMIMEType) {
    // The samples need increasing amounts of encoding: plain letters, then capitals with a space
    // and a plus sign, then a letter outside ASCII.
    for (const QString extension : {"xyz", "Weird Ext+1", "ü"}) {
        const QString type = TypeIdentifier::typeWithFilenameExtension(extension);
        SCOPED_TRACE(type.toStdString());
        EXPECT_TRUE(TypeIdentifier::isDynamic(type));
        EXPECT_FALSE(TypeIdentifier::isDeclared(type));
        // Whatever the extension contains, the identifier may use only lower-case ASCII letters,
        // digits, dots and hyphens.
        EXPECT_TRUE(QRegularExpression("^[a-z0-9.-]+$").match(type).hasMatch());
        // The round trip keeps the characters but not their case: "Weird Ext+1" comes back as
        // "weird ext+1".
        EXPECT_EQ(TypeIdentifier::preferredFilenameExtension(type), extension.toLower());
        // An unknown extension still says that the item is data, but nothing more specific.
        EXPECT_TRUE(TypeIdentifier::conformsTo(type, "public.data"));
        EXPECT_FALSE(TypeIdentifier::conformsTo(type, "public.image"));
        EXPECT_EQ(TypeIdentifier::typeWithFilenameExtension(extension), type); // stable
    }
    // Parameters are dropped before the MIME type is encoded, so "; q=1" does not come back. No
    // extension can be derived from such a type.
    const QString mime = TypeIdentifier::typeWithMIMEType("application/x-something; q=1");
    EXPECT_TRUE(TypeIdentifier::isDynamic(mime));
    EXPECT_EQ(TypeIdentifier::preferredMIMEType(mime), "application/x-something");
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension(mime), QString());
    // Malformed dynamic identifiers give nothing rather than garbage.
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension("dyn.ext.a-z"), QString());
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension("dyn.ext.-4"), QString());
}

TEST(TypeIdentifier, TypeOfFileAtPath) {
    QTemporaryDir dir;
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. The files stay empty, so their types cannot come from their contents.
    QFile(dir.filePath("a.PNG")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("plain")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("folder.png");
    EXPECT_EQ(TypeIdentifier::typeOfFileAtPath(dir.filePath("a.PNG")), "public.png");
    EXPECT_EQ(TypeIdentifier::typeOfFileAtPath(dir.filePath("plain")), "public.data");
    // Being a directory outweighs the extension, otherwise this folder would pass for an image.
    EXPECT_EQ(TypeIdentifier::typeOfFileAtPath(dir.filePath("folder.png")), "public.folder");
}

TEST(TypeIdentifier, GradientPasteboardType) {
    const QString gradient = "com.kestrelloom.orvia.GVGradient";
    EXPECT_TRUE(ns::TypeIdentifier::isDeclared(gradient));
    EXPECT_TRUE(ns::TypeIdentifier::conformsTo(gradient, "com.apple.property-list"));
    // The MIME type must lead back to this very type; sharing it with another declared type could
    // make the lookup return that one.
    EXPECT_EQ(ns::TypeIdentifier::typeWithMIMEType(ns::TypeIdentifier::preferredMIMEType(gradient)),
              gradient);
}
