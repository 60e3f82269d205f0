#include "ns/Bundle.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(NSBundle, TheResourcesAreTheEnvironmentsFolderElseTheShippedOnes) {
    const QByteArray saved = qgetenv("ORVIA_RESOURCES");
    qputenv("ORVIA_RESOURCES", "/some/resources");
    EXPECT_EQ(ns::mainBundleResourcePath(), QStringLiteral("/some/resources"));
    qunsetenv("ORVIA_RESOURCES");
    // A test program is not installed: the checkout's folder, which holds the shipped presets.
    EXPECT_TRUE(QFileInfo::exists(ns::mainBundleResourcePath() + QStringLiteral("/Gradients.plist")))
        << ns::mainBundleResourcePath().toStdString();
    if (!saved.isEmpty()) qputenv("ORVIA_RESOURCES", saved);
}
