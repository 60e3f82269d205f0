// A brush set opened from the file manager: each of its brushes becomes a preset in the user's
// brushes folder, named after the brush.
#include "Journey.h"

#include <QDir>
#include <QFile>

namespace {

class BrushPresetJourney : public Journey {};

TEST_F(BrushPresetJourney, ABrushSetOpenedFromTheFileManagerBecomesUserPresets) {
    const QString photo = writeCameraJpeg(QStringLiteral("pond.jpg"), QSize(800, 600), 1);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^pond\\.jpg")).id, 0u);
    const QString set = session().filePath(QStringLiteral("inks.abr"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_E2E_BRUSH_SET), set));
    ASSERT_TRUE(openFromFileManager({set}));
    const QDir brushes(QDir(session().homeDir()).filePath(QStringLiteral(".local/share/Orvia/Brushes")));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return brushes.entryList({QStringLiteral("*.ovbrush")}, QDir::Files).size() == 2; }, 15000))
        << "presets: " << brushes.entryList(QDir::Files).join(", ").toStdString() << "; "
        << session().screenshot(QStringLiteral("after-open")).toStdString();
    EXPECT_TRUE(brushes.exists(QStringLiteral("Later.ovbrush")));
    EXPECT_TRUE(brushes.exists(QStringLiteral("Item Name.ovbrush")));
    session().screenshot(QStringLiteral("after-open"));
}

} // namespace
