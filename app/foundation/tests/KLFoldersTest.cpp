/*
 * Checks that the data and preferences folders sit in Orvia below the XDG paths, and that the
 * subfolder and temporary folder exist once asked for.
 */
#include "foundation/KLFolders.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(KLFolders, FollowTheEnvironmentAndExist) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(data.isEmpty()) << "tests run with a private XDG home";
    EXPECT_EQ(KLApplicationSupportFolder(), data + "/Orvia");
    EXPECT_EQ(KLPreferencesFolder(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvia");
    EXPECT_TRUE(QFileInfo(KLApplicationSupportSubfolder("Plug-Ins")).isDir());
    const QFileInfo tmp(KLTemporaryFolder());
    EXPECT_TRUE(tmp.isDir());
    // Neither the group nor others may read the temporary folder.
    EXPECT_EQ(tmp.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}
