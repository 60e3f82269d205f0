// The preset lists the program ships and installs at launch.

#include "document/GVMiscDocument.h"
#include "ns/PropertyList.h"
#include "shell/GVShellInfo.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Reads the layer style list from the program's resources, installs it as a preset, and checks
// that the installed copy parses to the same value.
TEST(ShippedPresetsTest, TheLayerStyleListIsShippedAndInstalledWhereStyleFilesAreAdded) {
    qunsetenv("ORVIA_RESOURCES");
    const QString shipped = QDir(GVResourcesFolder()).filePath("LayerStyles.plist");
    ns::Error error;
    const QVariant list = ns::PropertyList::propertyListWithContentsOfFile(shipped, nullptr, &error);
    ASSERT_EQ(list.typeId(), QMetaType::QVariantMap) << error.description().toStdString();

    const QString installed = GVMiscDocument::layerStylePresetPath();
    // With any copy already there removed, the comparison below can only read what this install
    // wrote.
    QFile::remove(installed);
    EXPECT_TRUE(GVInstallPresetOnce("LayerStyles.plist", "LayerStyles"));
    EXPECT_EQ(ns::PropertyList::propertyListWithContentsOfFile(installed), list);
    QFile::remove(installed);
}
