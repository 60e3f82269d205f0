#pragma once

// The fonts the text tests use: the DejaVu faces of the Debian package fonts-dejavu-core, which
// tools/install-deps.sh installs. They are registered by file, so the tests never depend on what
// fontconfig would pick for a family name on this machine.

#include "ns/Font.h"
#include "ns/FontManager.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace ns::testing {

inline QString dejaVuFile(const char *name) {
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name);
}

// DejaVu Sans (Book) at a size, from its file. Fails the test when the package is missing.
inline Font dejaVuSans(double size, const char *file = "DejaVuSans.ttf") {
    const QString path = dejaVuFile(file);
    if (!QFile::exists(path)) {
        ADD_FAILURE() << "fonts-dejavu-core is not installed (tools/install-deps.sh installs it): "
                      << path.toStdString();
        return {};
    }
    static bool registered = false;
    if (!registered) {
        FontManager::sharedFontManager().registerFontFile(dejaVuFile("DejaVuSans.ttf"));
        FontManager::sharedFontManager().registerFontFile(dejaVuFile("DejaVuSans-Bold.ttf"));
        FontManager::sharedFontManager().registerFontFile(dejaVuFile("DejaVuSerif.ttf"));
        registered = true;
    }
    FontFace face;
    for (const FontFace &f :
         FontManager::sharedFontManager().availableMembersOfFontFamily(QStringLiteral("DejaVu Sans")))
        if (f.file == path) face = f;
    EXPECT_FALSE(face.file.isEmpty()) << "fontconfig does not list " << path.toStdString();
    return Font::fontWithFace(face, size);
}

inline Font dejaVuSansBold(double size) {
    return dejaVuSans(size, "DejaVuSans-Bold.ttf");
}

} // namespace ns::testing
