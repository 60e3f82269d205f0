// The font lists and substitution through fontconfig. Every fontconfig call runs under one lock: the
// library's configuration is shared, and application fonts change it.

#include "ns/FontManager.h"

#include "ns/Control.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <map>
#include <set>

namespace ns {

// Answers questions about installed fonts by building fontconfig patterns, listing or matching
// them, and turning each result into a FontFace that Font can load. Fonts the program adds itself
// are remembered in two lists, because a configuration reload drops them and the rescan must add
// them again. A file system watcher drives that rescan, and a notification tells observers once
// the lists have changed. The lock is not recursive, so it is released before notifications are
// posted or another locking method is called. The last part sends trait changes along the
// responder chain, with the requested change held in two masks while a responder handles it.
const QString FontManager::RegisteredFontsChangedNotification =
    QStringLiteral("NSFontSetChangedNotification");

namespace {

QMutex &fcMutex() {
    static QMutex mutex;
    return mutex;
}

// Reads the first value only, so a face with several family or style names is known by the first.
// The string belongs to the pattern and is copied here, which lets callers destroy the pattern
// afterwards. A missing value gives an empty string.
QString fcString(FcPattern *pattern, const char *object) {
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// The fallback also covers a value of another type: a variable font can state its weight as a
// range, which does not read as an integer, and then counts as regular.
int fcInt(FcPattern *pattern, const char *object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

FontFace faceFromPattern(FcPattern *pattern) {
    FontFace face;
    face.file = fcString(pattern, FC_FILE);
    face.index = fcInt(pattern, FC_INDEX, 0);
    face.postScriptName = fcString(pattern, FC_POSTSCRIPT_NAME);
    face.familyName = fcString(pattern, FC_FAMILY);
    face.faceName = fcString(pattern, FC_STYLE);
    face.weight = FontManager::weightFromFontconfig(fcInt(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR));
    const int slant = fcInt(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Oblique faces count as italic too, since any slant other than roman sets the trait.
    if (slant != FC_SLANT_ROMAN) face.traits |= ItalicFontMask;
    // Bold starts at 8, so a demibold face has the trait as well: fontconfig's 180 becomes 8 here,
    // while medium, 100, becomes 6 and stays without it. The weight must therefore be converted
    // before this test.
    if (face.weight >= 8) face.traits |= BoldFontMask;
    const int width = fcInt(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    if (width < FC_WIDTH_NORMAL) face.traits |= CondensedFontMask;
    if (width > FC_WIDTH_NORMAL) face.traits |= ExpandedFontMask;
    // Character-cell fonts, whose spacing value lies above FC_MONO, count as fixed pitch;
    // dual-width fonts lie below it and do not.
    if (fcInt(pattern, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO) face.traits |= FixedPitchFontMask;
    // A face without a PostScript name gets one made from its family, so "Some Family" becomes
    // "SomeFamily". The style is not part of it, so several members of such a family can share the
    // name.
    if (face.postScriptName.isEmpty())
        face.postScriptName = QString(face.familyName).remove(QLatin1Char(' '));
    return face;
}

// The program's own font files and folders, added again whenever fontconfig reloads its configuration
// (a reload forgets them). Guarded by the fontconfig lock.
QStringList &ownFontFiles() {
    static QStringList files;
    return files;
}
QStringList &ownFontFolders() {
    static QStringList folders;
    return folders;
}

// fontconfig's font folders that exist, and the user's font folders (or the folder they would be
// made in). Caller holds the lock.
QStringList fontFolders() {
    QStringList folders;
    if (FcStrList *list = FcConfigGetFontDirs(nullptr)) {
        while (FcChar8 *dir = FcStrListNext(list))
            folders << QString::fromLocal8Bit(reinterpret_cast<const char *>(dir));
        FcStrListDone(list);
    }
    const QString home = QDir::homePath();
    // For a user folder that does not exist yet, its parent is returned: without ~/.fonts the home
    // folder is listed, so that a watcher on it notices when ~/.fonts is made.
    for (const QString &user :
         {home + QStringLiteral("/.local/share/fonts"), home + QStringLiteral("/.fonts")})
        folders << (QFileInfo::exists(user) ? user : QFileInfo(user).absolutePath());
    folders << ownFontFolders();
    QStringList existing;
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir() && !existing.contains(folder)) existing << folder;
    return existing;
}

// Every face fontconfig lists, with the objects the faces need. Caller holds the lock.
std::vector<FontFace> listFaces(FcPattern *pattern) {
    std::vector<FontFace> faces;
    // Only the objects named here are present in the listed patterns. A property that
    // faceFromPattern starts to read must be added here too, or it will quietly get its fallback.
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, FC_SPACING, FC_FILE, FC_INDEX, nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FontFace face = faceFromPattern(set->fonts[i]);
            // A face without a file could not be loaded and one without a family could not be
            // asked for, so both are left out.
            if (!face.file.isEmpty() && !face.familyName.isEmpty()) faces.push_back(std::move(face));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    return faces;
}

} // namespace

FontManager::FontManager() {
    QMutexLocker lock(&fcMutex());
    FcInit();
}

// The constructor takes the fontconfig lock, so the first call must not come from code that
// already holds it.
FontManager &FontManager::sharedFontManager() {
    static FontManager manager;
    return manager;
}

// Each bound is inclusive and a value between two named weights goes up to the next step: 90 lies
// above regular (80) and gives 6, the step of medium (100). The result runs from 2 to 11; 7 is
// never given.
int FontManager::weightFromFontconfig(int w) {
    if (w <= FC_WEIGHT_THIN) return 2;
    if (w <= FC_WEIGHT_EXTRALIGHT) return 3;
    if (w <= FC_WEIGHT_DEMILIGHT) return 4;
    if (w <= FC_WEIGHT_REGULAR) return 5;
    if (w <= FC_WEIGHT_MEDIUM) return 6;
    if (w <= FC_WEIGHT_DEMIBOLD) return 8;
    if (w <= FC_WEIGHT_BOLD) return 9;
    if (w <= FC_WEIGHT_EXTRABOLD) return 10;
    return 11;
}

// Nearly the inverse of weightFromFontconfig: 2 to 11 come back unchanged except 7, which goes to
// demibold and returns as 8. Weights outside 0–15 are clamped, so 20 is looked up as 15 and gives
// black.
int FontManager::fontconfigWeight(int weight) {
    static const int table[16] = {
        FC_WEIGHT_THIN,     FC_WEIGHT_THIN,    FC_WEIGHT_THIN,      FC_WEIGHT_EXTRALIGHT,
        FC_WEIGHT_LIGHT,    FC_WEIGHT_REGULAR, FC_WEIGHT_MEDIUM,    FC_WEIGHT_DEMIBOLD,
        FC_WEIGHT_DEMIBOLD, FC_WEIGHT_BOLD,    FC_WEIGHT_EXTRABOLD, FC_WEIGHT_BLACK,
        FC_WEIGHT_BLACK,    FC_WEIGHT_BLACK,   FC_WEIGHT_BLACK,     FC_WEIGHT_BLACK};
    return table[std::clamp(weight, 0, 15)];
}

QStringList FontManager::availableFontFamilies() const {
    QMutexLocker lock(&fcMutex());
    // An empty pattern sets no condition, so the listing holds every face.
    FcPattern *pattern = FcPatternCreate();
    const std::vector<FontFace> faces = listFaces(pattern);
    FcPatternDestroy(pattern);
    QStringList families;
    for (const FontFace &face : faces)
        families << face.familyName;
    // removeDuplicates keeps the first of equal names and compares with case, so names that differ
    // only in case both stay.
    families.sort(Qt::CaseInsensitive);
    families.removeDuplicates();
    return families;
}

std::vector<FontFace> FontManager::availableMembersOfFontFamily(const QString &family) const {
    QMutexLocker lock(&fcMutex());
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    std::vector<FontFace> faces = listFaces(pattern);
    FcPatternDestroy(pattern);
    // A face listed under several family names appears once per file and index.
    std::vector<FontFace> unique;
    for (FontFace &face : faces) {
        // fontconfig matches any of a face's family names, but the face carries only its first. It
        // is given the name that was asked for, so that the members agree with the caller's
        // family; a mere difference in case is left as it is.
        if (face.familyName.compare(family, Qt::CaseInsensitive) != 0) face.familyName = family;
        if (std::none_of(unique.begin(), unique.end(), [&](const FontFace &f) { return f == face; }))
            unique.push_back(std::move(face));
    }
    // Lightest first, then upright before italic at the same weight, then by face name: regular,
    // regular italic, bold, bold italic.
    std::stable_sort(unique.begin(), unique.end(), [](const FontFace &a, const FontFace &b) {
        const bool ai = a.traits & ItalicFontMask, bi = b.traits & ItalicFontMask;
        if (a.weight != b.weight) return a.weight < b.weight;
        if (ai != bi) return !ai;
        return a.faceName < b.faceName;
    });
    return unique;
}

QStringList FontManager::availableFonts() const {
    QMutexLocker lock(&fcMutex());
    FcPattern *pattern = FcPatternCreate();
    const std::vector<FontFace> faces = listFaces(pattern);
    FcPatternDestroy(pattern);
    QStringList names;
    for (const FontFace &face : faces)
        names << face.postScriptName;
    names.sort();
    names.removeDuplicates();
    return names;
}

std::optional<FontFace> FontManager::faceWithPostScriptName(const QString &name) const {
    if (name.isEmpty()) return std::nullopt;
    QMutexLocker lock(&fcMutex());
    FcPattern *pattern = FcPatternCreate();
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    std::vector<FontFace> faces = listFaces(pattern);
    FcPatternDestroy(pattern);
    // fontconfig compares strings without regard to case, so the exact name is checked again here.
    for (FontFace &face : faces)
        if (face.postScriptName == name) return std::move(face);
    return std::nullopt;
}

// Finds the closest installed face, which may belong to another family when the one asked for is
// missing. It gives nothing only if fontconfig has no match or the match lacks a file or family.
// Callers that need the exact family must compare the name of the result.
std::optional<FontFace> FontManager::matchingFace(const QString &family, unsigned traits, int weight) const {
    QMutexLocker lock(&fcMutex());
    FcPattern *pattern = FcPatternCreate();
    const QByteArray utf8 = (family.isEmpty() ? QStringLiteral("sans-serif") : family).toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    int w = fontconfigWeight(weight);
    // The bold trait sets a lower bound: weight 5 with the trait asks for bold (200) instead of
    // regular (80), while weight 11 stays at black (210).
    if (traits & BoldFontMask) w = std::max(w, int(FC_WEIGHT_BOLD));
    FcPatternAddInteger(pattern, FC_WEIGHT, w);
    FcPatternAddInteger(pattern, FC_SLANT, (traits & ItalicFontMask) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been made: the first applies the
    // configuration's aliases and fallback families, the second fills in the properties left
    // unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FontFace face = faceFromPattern(match);
    // The match is a pattern of its own that the caller must free; the face holds copies of its
    // strings by now.
    FcPatternDestroy(match);
    if (face.file.isEmpty() || face.familyName.isEmpty()) return std::nullopt;
    return face;
}

std::optional<FontFace> FontManager::defaultSansFace() const {
    return matchingFace(QStringLiteral("sans-serif"));
}

Font FontManager::fontWithFamily(const QString &family, unsigned traits, int weight, double pointSize) const {
    if (auto face = matchingFace(family, traits, weight)) return Font::fontWithFace(*face, pointSize);
    return {};
}

bool FontManager::registerFontFile(const QString &path) {
    bool added = false;
    {
        QMutexLocker lock(&fcMutex());
        const QByteArray file = path.toLocal8Bit();
        added =
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(file.constData())) == FcTrue;
        // Remembered once per path, so that rescanIfFontsChanged can add the file again after a
        // reload.
        if (added && !ownFontFiles().contains(path)) ownFontFiles() << path;
    }
    if (!added) return false;
    // Qt's font database needs a QGuiApplication; without one the font is known to fontconfig
    // only.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QFontDatabase::addApplicationFont(path);
    NotificationCenter::defaultCenter().postNotificationName(RegisteredFontsChangedNotification, this);
    return true;
}

bool FontManager::addFontFolder(const QString &path) {
    bool added = false;
    {
        QMutexLocker lock(&fcMutex());
        const QByteArray dir = path.toLocal8Bit();
        added = FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8 *>(dir.constData())) == FcTrue;
        if (added && !ownFontFolders().contains(path)) ownFontFolders() << path;
    }
    if (!added) return false;
    // Called after the lock is released, since it takes the lock itself to read the folders, which
    // now include this one.
    watchForFontChanges();
    NotificationCenter::defaultCenter().postNotificationName(RegisteredFontsChangedNotification, this);
    return true;
}

// Reloads fontconfig if its configuration is out of date, or in any case with `force`. Returns
// true after a reload even if no new file was found, and observers are notified then too, since
// files may also have gone away.
bool FontManager::rescanIfFontsChanged(bool force) {
    auto files = [] {
        FcPattern *pattern = FcPatternCreate();
        std::set<QString> result;
        for (const FontFace &face : listFaces(pattern))
            result.insert(face.file);
        FcPatternDestroy(pattern);
        return result;
    };
    QStringList added;
    {
        QMutexLocker lock(&fcMutex());
        if (!force && FcConfigUptoDate(nullptr) == FcTrue) return false;
        // Must be read before the reload: the difference between the two sets is what Qt has yet
        // to learn. The lambda lists faces and so needs the lock held.
        const std::set<QString> before = files();
        if (FcInitReinitialize() != FcTrue) return false;
        for (const QString &file : ownFontFiles()) {
            const QByteArray bytes = file.toLocal8Bit();
            FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(bytes.constData()));
        }
        for (const QString &folder : ownFontFolders()) {
            const QByteArray bytes = folder.toLocal8Bit();
            FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8 *>(bytes.constData()));
        }
        for (const QString &file : files())
            if (!before.count(file)) added << file;
    }
    // Qt's font database learns the new files too, so that the new families draw by name.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        for (const QString &file : added)
            QFontDatabase::addApplicationFont(file);
    NotificationCenter::defaultCenter().postNotificationName(RegisteredFontsChangedNotification, this);
    return true;
}

void FontManager::watchForFontChanges() {
    // The application owns the watcher, and the guarded pointer becomes null when it is destroyed,
    // so a later application gets a new watcher instead of a dangling pointer.
    static QPointer<QFileSystemWatcher> watcher;
    if (!QCoreApplication::instance()) return;
    if (!watcher) {
        watcher = new QFileSystemWatcher(QCoreApplication::instance());
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher,
                         [this](const QString &folder) {
                             bool own = false;
                             {
                                 QMutexLocker lock(&fcMutex());
                                 own = ownFontFolders().contains(folder);
                             }
                             // fontconfig's own check does not cover the program's folders: those always
                             // reload.
                             rescanIfFontsChanged(own);
                             watchForFontChanges(); // folders made since are watched too
                         });
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QObject::connect(gui, &QGuiApplication::fontDatabaseChanged, watcher, [this] {
                NotificationCenter::defaultCenter().postNotificationName(RegisteredFontsChangedNotification,
                                                                         this);
            });
    }
    QStringList folders;
    {
        QMutexLocker lock(&fcMutex());
        folders = fontFolders();
    }
    // Only folders not yet watched are added, which makes repeated calls harmless: the handler
    // above calls this method after every change.
    const QStringList watched = watcher->directories();
    QStringList missing;
    for (const QString &folder : folders)
        if (!watched.contains(folder)) missing << folder;
    if (!missing.isEmpty()) watcher->addPaths(missing);
}

} // namespace ns

namespace ns {

bool FontManager::addFontTrait(unsigned trait, QWidget *window) {
    return sendTraitRequest(trait, true, window);
}

bool FontManager::removeFontTrait(unsigned trait, QWidget *window) {
    return sendTraitRequest(trait, false, window);
}

// Applies the change of the request now being sent. Outside a request both masks are 0 and the
// font comes back unchanged, so this has an effect only while a responder performs the action.
Font FontManager::convertFont(const Font &font) const {
    if (font.isNull() || (!addTraits_ && !removeTraits_)) return font;
    return font.fontWithTraits(addTraits_, removeTraits_);
}

// Walks the chain from the given window, or the key window if null, and stops at the first link
// that responds to the action. That link's answer is returned even if it is false; later links are
// not tried.
bool FontManager::sendTraitRequest(unsigned trait, bool add, QWidget *window) {
    static const QString action = QStringLiteral("changeFont:");
    for (const ResponderLink &link : responderChain(window ? window : keyWindow())) {
        if (!linkRespondsToAction(link, action)) continue;
        // The request lasts while the responder converts; a nested request sees only its own.
        const unsigned added = addTraits_, removed = removeTraits_;
        addTraits_ = add ? trait : 0;
        removeTraits_ = add ? 0 : trait;
        const bool answered = link.responder ? link.responder->performAction(action, nullptr)
                                             : sendAction(action, link.object, nullptr);
        addTraits_ = added;
        removeTraits_ = removed;
        return answered;
    }
    return false;
}

} // namespace ns
