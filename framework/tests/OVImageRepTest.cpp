/*
 * Checks reading of native files along two ways: OVImageRep fed with bytes, and the Qt image
 * plug-in loaded from the path in ORVIA_IMAGEFORMAT_PLUGIN. The inputs are made on the spot by the
 * fixtures, and files live in a temporary folder that goes when the test ends. The plug-in test
 * depends on its order: the plug-in is first driven by hand, and then its folder joins the library
 * path so that QImageReader and QImage can find it.
 */
#include "OVImageRep.h"
#include "NativeFileFixtures.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QBuffer>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(OVImageRep, NativeDataIsRecognisedByItsFirstBytes) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("a.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(4, 4), Qt::red));
    QByteArray png;
    auto destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
    destination->addImage(solidImage(2, 2, Qt::red));
    ASSERT_TRUE(destination->finalize());
    const QByteArray legacy = legacyFile(QSize(4, 4), {});
    struct Case {
        const char *name;
        QByteArray data;
        bool accepted;
    } cases[] = {{"database", fileContents(file), true},
                 {"PNG", png, false},
                 {"binary property list", legacy, true},
                 {"damaged binary property list", legacy.left(legacy.size() - 3), false},
                 {"XML property list", legacyFile(QSize(4, 4), {}, ns::PropertyList::Format::XML), false},
                 {"short", QByteArray("SQLit"), false}};
    // The damaged property list keeps its opening bytes and loses its last three, yet must be
    // refused, so for this form a matching start is not enough. "SQLit" is one byte short of
    // "SQLite".
    for (const Case &c : cases)
        EXPECT_EQ(OVImageRep::canInitWithData(c.data), c.accepted) << c.name;
    EXPECT_EQ(OVImageRep::imageUnfilteredFileTypes(),
              (QStringList{QStringLiteral("orvia"), QStringLiteral("com.kestrelloom.orvia")}));
}

TEST(OVImageRep, ThePointSizeFollowsTheHorizontalResolution) {
    QTemporaryDir folder;
    struct Case {
        QSizeF dpi;
        // Pixels * 72 / horizontal dpi, for both axes: at 144 dpi 1000 x 500 pixels give 500 x 250
        // points. With 72 by 144 dpi the height stays 500, because the vertical resolution plays
        // no part.
        QSizeF points;
    } cases[] = {{QSizeF(144, 144), QSizeF(500, 250)}, {QSizeF(72, 144), QSizeF(1000, 500)}};
    for (const Case &c : cases) {
        const QString file = folder.filePath(QStringLiteral("%1.orvia").arg(c.dpi.height()));
        ASSERT_TRUE(saveNativeFile(file, QSize(1000, 500), Qt::red, c.dpi));
        auto rep = OVImageRep::imageRepWithData(fileContents(file));
        EXPECT_EQ(rep->size(), c.points);
        EXPECT_EQ(rep->pixelsWide(), 1000u);
        EXPECT_EQ(rep->pixelsHigh(), 500u);
        const cg::ImageRef first = rep->CGImage();
        ASSERT_TRUE(first);
        EXPECT_EQ(rep->CGImage(), first);
    }
    // A damaged resolution of 0 counts as 72.
    OVImageRep empty(OVImage::imageWithData(QByteArray()));
    // An image made from no bytes still gives a rep that can be asked: its size is zero and its
    // picture null.
    EXPECT_EQ(empty.size(), QSizeF(0, 0));
    EXPECT_FALSE(empty.CGImage());
}

TEST(OVImagePlugin, QtReadsANativeFileThroughThePlugin) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("plugin.orvia"));
    ASSERT_TRUE(saveNativeFile(file, QSize(64, 32), Qt::red, QSizeF(144, 144), Qt::blue));
    const QByteArray before = fileContents(file);

    QPluginLoader loader(QStringLiteral(ORVIA_IMAGEFORMAT_PLUGIN));
    ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
    auto *plugin = qobject_cast<QImageIOPlugin *>(loader.instance());
    ASSERT_TRUE(plugin);
    QFile device(file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // The empty format name makes the plug-in judge by the device's contents. The device is not
    // rewound here before the handler reads from it.
    EXPECT_EQ(plugin->capabilities(&device, QByteArray()), QImageIOPlugin::CanRead);
    // The caller owns the handler that create() returns, while the plug-in instance stays with its
    // loader.
    std::unique_ptr<QImageIOHandler> handler(plugin->create(&device, "orvia"));
    EXPECT_EQ(handler->option(QImageIOHandler::Size).toSize(), QSize(64, 32));
    QImage image;
    ASSERT_TRUE(handler->read(&image));
    EXPECT_EQ(image.size(), QSize(64, 32));
    // The two probes lie near opposite corners and expect different colours, so a picture filled
    // with one colour would fail.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(60, 30), QColor(Qt::red));
    // 144 dots per inch / 0.0254 metres per inch is 5669.29, rounded to 5669.
    EXPECT_EQ(image.dotsPerMeterX(), qRound(144 / 0.0254));

    // Data that is no native file is not read; a text file of the extension gives no image.
    QByteArray notNative("PNG? no.");
    QBuffer buffer(&notNative);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(plugin->capabilities(&buffer, QByteArray()), QImageIOPlugin::Capabilities());
    const QString text = folder.filePath(QStringLiteral("text.orvia"));
    // The text opens with "SQLite", so its start looks right. create() must still give a handler,
    // and the failure shows in read().
    ASSERT_TRUE(writeFile(text, "SQLite but not really"));
    QFile textDevice(text);
    ASSERT_TRUE(textDevice.open(QIODevice::ReadOnly));
    std::unique_ptr<QImageIOHandler> textHandler(plugin->create(&textDevice, "orvia"));
    QImage none;
    EXPECT_FALSE(textHandler->read(&none));

    // Once on the plug-in path, Qt's own reader finds it by the file's contents.
    QCoreApplication::addLibraryPath(QFileInfo(QStringLiteral(ORVIA_IMAGEFORMAT_PLUGIN)).absolutePath() +
                                     QStringLiteral("/.."));
    // The path added above is the parent of the plug-in's folder, since Qt looks for image
    // plug-ins in a subfolder of each library path.
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("orvia"));
    EXPECT_EQ(reader.read().size(), QSize(64, 32));
    EXPECT_EQ(fileContents(file), before);
    // The legacy form too, drawn from its layers.
    const QString legacy = folder.filePath(QStringLiteral("legacy.orvia"));
    ASSERT_TRUE(writeFile(legacy, legacyFile(QSize(20, 10), {legacyBitmapLayer(20, 10, Qt::green)})));
    // QImage loads by path through the same plug-in, so this works only after the library path was
    // added.
    const QImage layers(legacy);
    EXPECT_EQ(layers.size(), QSize(20, 10));
    EXPECT_EQ(layers.pixelColor(10, 5), QColor(Qt::green));
}
