#pragma once

#include "cg/ColorSpace.h"
#include "cg/ICCProfiles.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

// One ICC colour profile: an installed profile file, one of the built-in profiles (sRGB, Display P3,
// linear RGB, generic RGB, grey and CMYK) or a colour space alone. It names the profile, tells its
// device class and data colour space from the header, makes its colour space once and decides
// whether it may be a document's profile. Used from the main thread or by one caller at a time.
class GVProfile {
public:
    using Ref = std::shared_ptr<GVProfile>;
    using List = std::vector<Ref>;

    static constexpr uint32_t kDisplayClass = cg::iccSignature("mntr");
    static constexpr uint32_t kOutputClass = cg::iccSignature("prtr");
    static constexpr uint32_t kRGBSpace = cg::iccSignature("RGB ");

    // Every installed profile, in the order the desktop's profile folders list them.
    static List arrayOfAllProfiles();
    // Those of the space with a description, of the display or output class.
    static List arrayOfAllProfilesWithSpace(uint32_t space);
    // The profiles offered for documents: those with a colour space that suit documents.
    static List documentProfiles();

    static Ref profileWithGenericRGB();
    static Ref profileWithGenericGray2_2();
    static Ref profileWithGenericCMYK();
    // The profile the preference "DefaultRGBProfilePath" names; none when absent or unreadable.
    static Ref profileDefaultRGB();
    static Ref profileWithSRGB();
    static Ref profileWithDisplayP3();
    static Ref profileWithLinearRGB();
    // The profile of a path, percent escapes decoded; the fixed system profile paths of the
    // preferences answer the built-in profiles. None when no profile can be read there.
    static Ref profileWithPath(const QString &path);
    static Ref profileWithIterateData(const cg::InstalledProfile &data);
    // A profile that holds only the colour space: no name, path or URL.
    static Ref profileWithColorSpaceRef(const cg::ColorSpaceRef &space);

    // The path with every percent escape decoded (plain paths stay as they are).
    static QString decodedPath(const QString &path);

    // The plain path of the profile's file (for a built-in profile its fixed system path); empty
    // for a profile without a file.
    QString path() const { return path_; }
    QUrl url() const { return path_.isEmpty() ? QUrl() : QUrl::fromLocalFile(path_); }
    QString name() const { return description(); }
    QString description() const;
    uint32_t classType() const { return class_; }
    uint32_t spaceType() const { return space_; }
    // The colour space, made on first use; nullptr (logged) when the profile gives none.
    cg::ColorSpaceRef colorspace() const;
    // An RGB profile of the display or output class with a description.
    bool isSuitableForOrviaDocuments() const;
    // The same file when both have a path, else the same profile data; a profile equals itself.
    bool isEqual(const GVProfile &other) const;
    bool operator==(const GVProfile &other) const { return isEqual(other); }

    GVProfile() = default;

private:
    static Ref builtIn(const cg::ColorSpaceRef &space, const QString &path);

    QString path_;
    QString name_;
    uint32_t class_ = 0;
    uint32_t space_ = 0;
    mutable cg::ColorSpaceRef colorspace_;
    mutable bool colorspaceTried_ = false;
};
