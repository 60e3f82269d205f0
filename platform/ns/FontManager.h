#pragma once

#include "ns/Font.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace ns {

// The font lists through fontconfig: families, the faces of a family, substitution of missing names,
// and fonts a program adds from its own files. Safe from any thread (fontconfig's calls are guarded
// by one lock here).
class FontManager {
public:
    static FontManager &sharedFontManager();

    // The notification posted (on the default centre) when registerFontFile adds faces.
    static const QString RegisteredFontsChangedNotification;

    // Family names, sorted, each once.
    QStringList availableFontFamilies() const;
    // The faces of a family, lightest and upright first.
    std::vector<FontFace> availableMembersOfFontFamily(const QString &family) const;
    // PostScript names of every face.
    QStringList availableFonts() const;

    // The face whose PostScript name is `name`, if one is installed.
    std::optional<FontFace> faceWithPostScriptName(const QString &name) const;
    // The best face for a family with traits and weight (0–15) through fontconfig's substitution: a
    // name missing here ("Helvetica") gives the installed face fontconfig puts in its place.
    std::optional<FontFace> matchingFace(const QString &family, unsigned traits = 0, int weight = 5) const;
    // The face of the desktop's default sans-serif font.
    std::optional<FontFace> defaultSansFace() const;

    Font fontWithFamily(const QString &family, unsigned traits, int weight, double pointSize) const;
    Font convertFont(const Font &font, double toSize) const { return font.fontWithSize(toSize); }
    Font convertFont(const Font &font, const QString &toFamily) const {
        return font.fontWithFamily(toFamily);
    }
    Font convertFontToHaveTrait(const Font &font, unsigned trait) const { return font.fontWithTraits(trait); }
    Font convertFontToNotHaveTrait(const Font &font, unsigned trait) const {
        return font.fontWithTraits(0, trait);
    }

    // Trait requests: the first link of the window's responder chain (the key window's without one)
    // that answers "changeFont:" is sent it, and converts each of its fonts through convertFont,
    // which adds (or takes away) the trait while the request lasts. False when nobody answered.
    // Main thread.
    bool addFontTrait(unsigned trait, QWidget *window = nullptr);
    bool removeFontTrait(unsigned trait, QWidget *window = nullptr);
    // The font as the request under way changes it; the font itself outside a request.
    Font convertFont(const Font &font) const;

    // Adds the faces of a font file for this process (fontconfig's application fonts and Qt's font
    // database) and posts RegisteredFontsChangedNotification. False when the file holds no face.
    bool registerFontFile(const QString &path);

    // Fonts installed while the program runs: watches fontconfig's font folders (the user's and the
    // system's) and Qt's application fonts; a change reloads fontconfig's configuration when it is out
    // of date (the program's own font files and folders are added again) and posts
    // RegisteredFontsChangedNotification at once. Main thread; a second call does nothing.
    void watchForFontChanges();
    // Reloads fontconfig when a font folder changed since it was read (or always, when forced);
    // answers whether it reloaded.
    bool rescanIfFontsChanged(bool force = false);
    // Adds a folder of this program's fonts (listed, watched and read again after every reload).
    bool addFontFolder(const QString &path);

    // fontconfig weights to the platform's 0–15 scale and back.
    static int weightFromFontconfig(int fcWeight);
    static int fontconfigWeight(int weight);

private:
    FontManager();
    bool sendTraitRequest(unsigned trait, bool add, QWidget *window);
    unsigned addTraits_ = 0, removeTraits_ = 0;
};

} // namespace ns
