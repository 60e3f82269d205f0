/*
 * Makes colour profile objects from installed ICC files, from stored paths or from colour spaces
 * already in hand, and filters and compares them. A path is decoded, tried against the fixed
 * system profiles and only then read as an installed profile. Profiles read from disk carry just
 * their path, name, class and colour space signature; colorspace() opens the file on first use and
 * keeps the result. Profiles made from a colour space have that step marked as done, so their path
 * is never opened. The lazy step takes no lock, so a profile shared between threads needs its
 * colour space made beforehand, as profileDefaultRGB() does.
 */
#include "foundation/GVProfile.h"

#include "foundation/GVLog.h"
#include "ns/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace {

const QString kSystemProfiles = QStringLiteral("/System/Library/ColorSync/Profiles/");

QString fixedPath(const char *file) {
    return kSystemProfiles + QLatin1String(file);
}

// The fixed system profile paths the preferences may hold: on this desktop there is no such folder,
// and each answers the built-in profile of the same name.
cg::ColorSpaceRef builtInSpaceForFixedPath(const QString &path) {
    // A file that really exists at the fixed path wins: the answer is nullptr and
    // profileWithPath() goes on to read that file.
    if (!path.startsWith(kSystemProfiles) || QFileInfo::exists(path)) return nullptr;
    const QString file = path.mid(kSystemProfiles.size());
    if (file == u"sRGB Profile.icc") return cg::ColorSpace::sRGB();
    if (file == u"Generic RGB Profile.icc") return cg::ColorSpace::genericRGB();
    if (file == u"Generic Gray Gamma 2.2 Profile.icc") return cg::ColorSpace::genericGrayGamma22();
    if (file == u"Generic CMYK Profile.icc") return cg::ColorSpace::genericCMYK();
    return nullptr;
}

// CMYK counts as an output (printer) profile and every other model as a display profile, so that
// profiles made from a colour space also pass the class tests of the lists.
uint32_t classOfModel(cg::ColorSpaceModel model) {
    return model == cg::ColorSpaceModel::CMYK ? GVProfile::kOutputClass : GVProfile::kDisplayClass;
}

uint32_t spaceOfModel(cg::ColorSpaceModel model) {
    switch (model) {
    case cg::ColorSpaceModel::Monochrome:
        return cg::iccSignature("GRAY");
    case cg::ColorSpaceModel::RGB:
        return GVProfile::kRGBSpace;
    case cg::ColorSpaceModel::CMYK:
        return cg::iccSignature("CMYK");
    case cg::ColorSpaceModel::Lab:
        return cg::iccSignature("Lab ");
    default:
        return 0;
    }
}

} // namespace

GVProfile::List GVProfile::arrayOfAllProfiles() {
    List list;
    for (const cg::InstalledProfile &installed : cg::installedProfiles())
        if (Ref profile = profileWithIterateData(installed)) list.push_back(profile);
    return list;
}

// Works from the signatures alone, so no profile file is opened for its colour space here.
GVProfile::List GVProfile::arrayOfAllProfilesWithSpace(uint32_t space) {
    List list;
    for (const Ref &profile : arrayOfAllProfiles())
        if (profile->spaceType() == space && !profile->description().isEmpty() &&
            (profile->classType() == kOutputClass || profile->classType() == kDisplayClass))
            list.push_back(profile);
    return list;
}

GVProfile::List GVProfile::documentProfiles() {
    List list;
    // The order of the tests matters for cost: colorspace() reads the whole file, and && keeps
    // that to profiles that already passed the check on signatures and name.
    for (const Ref &profile : arrayOfAllProfiles())
        if (profile->isSuitableForOrviaDocuments() && profile->colorspace()) list.push_back(profile);
    return list;
}

GVProfile::Ref GVProfile::builtIn(const cg::ColorSpaceRef &space, const QString &path) {
    if (!space) return nullptr;
    auto profile = std::make_shared<GVProfile>();
    profile->colorspace_ = space;
    // Keeps colorspace() from opening path, which may name a file that does not exist on this
    // machine.
    profile->colorspaceTried_ = true;
    profile->path_ = path;
    profile->name_ = space->localizedName();
    profile->class_ = classOfModel(space->model());
    profile->space_ = spaceOfModel(space->model());
    return profile;
}

// Goes through the path, so an installed file of that name is preferred to the built-in space.
// profileWithSRGB() differs: it takes the built-in space whether or not the file exists.
GVProfile::Ref GVProfile::profileWithGenericRGB() {
    return profileWithPath(fixedPath("Generic RGB Profile.icc"));
}

GVProfile::Ref GVProfile::profileWithGenericGray2_2() {
    return profileWithPath(fixedPath("Generic Gray Gamma 2.2 Profile.icc"));
}

GVProfile::Ref GVProfile::profileWithGenericCMYK() {
    return profileWithPath(fixedPath("Generic CMYK Profile.icc"));
}

GVProfile::Ref GVProfile::profileDefaultRGB() {
    // Read once per preference value: the default space is asked for by every new document.
    static std::mutex mutex;
    static QString cachedValue;
    static Ref cached;
    static bool loaded = false;
    const QString value =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DefaultRGBProfilePath"));
    std::lock_guard lock(mutex);
    // A failed load is cached as well: nullptr is answered without another try until the
    // preference string changes. All callers share the one cached object.
    if (!loaded || value != cachedValue) {
        cachedValue = value;
        cached = value.isEmpty() ? nullptr : profileWithPath(value);
        // The colour space is made here, under the lock: the default space is asked for from any
        // thread, and a profile fills its lazy fields without locking.
        if (cached && !cached->colorspace()) cached = nullptr;
        loaded = true;
    }
    return cached;
}

GVProfile::Ref GVProfile::profileWithSRGB() {
    return builtIn(cg::ColorSpace::sRGB(), fixedPath("sRGB Profile.icc"));
}

GVProfile::Ref GVProfile::profileWithDisplayP3() {
    return builtIn(cg::ColorSpace::displayP3(), QString());
}

GVProfile::Ref GVProfile::profileWithLinearRGB() {
    // Parsed once, on the first call; later calls wrap the same space in a new profile. If the
    // data gave no space, builtIn() answers nullptr.
    static const cg::ColorSpaceRef linear = cg::ColorSpace::createWithICCData(cg::linearRGBProfileData());
    return builtIn(linear, QString());
}

QString GVProfile::decodedPath(const QString &path) {
    // Every escape is undone (the stored form of older preferences writes a space as "%20").
    if (!path.contains(u'%')) return path;
    // The escapes stand for UTF-8 bytes, so "%C3%A9" becomes the single letter "é".
    return QUrl::fromPercentEncoding(path.toUtf8());
}

GVProfile::Ref GVProfile::profileWithPath(const QString &rawPath) {
    if (rawPath.isEmpty()) return nullptr;
    const QString path = decodedPath(rawPath);
    // Needs the decoded path: "sRGB%20Profile.icc" would not match the name with a space in it.
    if (const cg::ColorSpaceRef space = builtInSpaceForFixedPath(path)) return builtIn(space, path);
    cg::InstalledProfile installed;
    if (QFileInfo(path).isDir() || !cg::readInstalledProfile(path, &installed)) return nullptr;
    return profileWithIterateData(installed);
}

GVProfile::Ref GVProfile::profileWithIterateData(const cg::InstalledProfile &data) {
    if (data.path.isEmpty()) return nullptr;
    auto profile = std::make_shared<GVProfile>();
    profile->path_ = data.path;
    profile->name_ = data.description;
    profile->class_ = data.deviceClass;
    profile->space_ = data.dataColorSpace;
    return profile;
}

// Leaves path and name empty, so description() falls back to the space's localized name and
// isEqual() compares by colour space.
GVProfile::Ref GVProfile::profileWithColorSpaceRef(const cg::ColorSpaceRef &space) {
    if (!space) return nullptr;
    auto profile = std::make_shared<GVProfile>();
    profile->colorspace_ = space;
    profile->colorspaceTried_ = true;
    profile->class_ = classOfModel(space->model());
    profile->space_ = spaceOfModel(space->model());
    return profile;
}

QString GVProfile::description() const {
    if (name_.isEmpty() && colorspace_) return colorspace_->localizedName();
    return name_;
}

cg::ColorSpaceRef GVProfile::colorspace() const {
    if (colorspaceTried_) return colorspace_;
    // Set before the attempt, so a file that cannot be read is tried and logged once, and later
    // calls answer nullptr at once.
    colorspaceTried_ = true;
    QFile file(path_);
    // Files above 16 MiB (16,777,216 bytes) are not opened, which bounds what readAll() can take
    // into memory.
    if (!path_.isEmpty() && file.size() <= 16 * 1024 * 1024 && file.open(QIODevice::ReadOnly))
        colorspace_ = cg::ColorSpace::createWithICCData(file.readAll());
    if (!colorspace_) GVLog(QStringLiteral("Could not make a colour space for %1 / %2").arg(name_, path_));
    return colorspace_;
}

bool GVProfile::isSuitableForOrviaDocuments() const {
    return space_ == kRGBSpace && (class_ == kOutputClass || class_ == kDisplayClass) &&
           !description().isEmpty();
}

bool GVProfile::isEqual(const GVProfile &other) const {
    if (this == &other) return true;
    if (!path_.isEmpty() && !other.path_.isEmpty()) {
        if (path_ == other.path_) return true;
        // Resolves links and "..", so two spellings of one file are equal. canonicalFilePath() is
        // empty for a missing file, hence the isEmpty() test: without it, two different missing
        // files would compare equal.
        const QString a = QFileInfo(path_).canonicalFilePath(),
                      b = QFileInfo(other.path_).canonicalFilePath();
        return !a.isEmpty() && a == b;
    }
    // A profile with a path never equals one without, even when both hold the same colour space.
    // Only when neither has a path are the spaces themselves compared.
    if (!path_.isEmpty() || !other.path_.isEmpty()) return false;
    const cg::ColorSpaceRef a = colorspace(), b = other.colorspace();
    return a && b && a->hasSameProfile(*b);
}
