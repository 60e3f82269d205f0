#pragma once

// The fonts the text tests use: the DejaVu faces committed in tools/testing/fonts. They are registered
// by file, so the tests never depend on the fonts this machine has or on what fontconfig would pick for
// a family name.

#include "ns/Font.h"
#include "ns/FontManager.h"

#include "TestFonts.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace ns::testing {

inline QString dejaVuFile(const char *name) {
    return orviaTestFontFile(QLatin1String(name));
}

// DejaVu Sans (Book, or the face of `file`) at a size, from its committed file.
inline Font dejaVuSans(double size, const char *file = "DejaVuSans.ttf") {
    const QString path = dejaVuFile(file);
    if (!QFile::exists(path)) {
        ADD_FAILURE() << "no such test font: " << path.toStdString();
        return {};
    }
    // Through the manager, so that its reloads keep them.
    static const bool registered = [] {
        for (const QString &file : orviaTestFontFiles())
            FontManager::sharedFontManager().registerFontFile(file);
        return true;
    }();
    (void)registered;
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
