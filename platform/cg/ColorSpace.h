#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace cg {

class ColorSpace;
// Colour spaces are immutable and shared.
using ColorSpaceRef = std::shared_ptr<const ColorSpace>;

enum class ColorSpaceModel { Unknown = -1, Monochrome = 0, RGB = 1, CMYK = 2, Lab = 3 };

// The names of the system colour spaces (the platform's own identifiers).
namespace ColorSpaceName {
inline const QString SRGB = QStringLiteral("kCGColorSpaceSRGB");
inline const QString LinearSRGB = QStringLiteral("kCGColorSpaceLinearSRGB");
inline const QString ExtendedSRGB = QStringLiteral("kCGColorSpaceExtendedSRGB");
inline const QString ExtendedLinearSRGB = QStringLiteral("kCGColorSpaceExtendedLinearSRGB");
inline const QString DisplayP3 = QStringLiteral("kCGColorSpaceDisplayP3");
inline const QString LinearDisplayP3 = QStringLiteral("kCGColorSpaceLinearDisplayP3");
inline const QString ExtendedDisplayP3 = QStringLiteral("kCGColorSpaceExtendedDisplayP3");
inline const QString ExtendedLinearDisplayP3 = QStringLiteral("kCGColorSpaceExtendedLinearDisplayP3");
inline const QString DisplayP3_PQ = QStringLiteral("kCGColorSpaceDisplayP3_PQ");
inline const QString ITUR_2100_PQ = QStringLiteral("kCGColorSpaceITUR_2100_PQ");
inline const QString AdobeRGB1998 = QStringLiteral("kCGColorSpaceAdobeRGB1998");
inline const QString GenericRGB = QStringLiteral("kCGColorSpaceGenericRGB");
inline const QString GenericRGBLinear = QStringLiteral("kCGColorSpaceGenericRGBLinear");
inline const QString ExtendedGenericRGBLinear = QStringLiteral("kCGColorSpaceExtendedGenericRGBLinear");
inline const QString DeviceRGB = QStringLiteral("kCGColorSpaceDeviceRGB");
inline const QString GenericGray = QStringLiteral("kCGColorSpaceGenericGray");
inline const QString GenericGrayGamma2_2 = QStringLiteral("kCGColorSpaceGenericGrayGamma2_2");
inline const QString LinearGray = QStringLiteral("kCGColorSpaceLinearGray");
inline const QString ExtendedGray = QStringLiteral("kCGColorSpaceExtendedGray");
inline const QString DeviceGray = QStringLiteral("kCGColorSpaceDeviceGray");
inline const QString GenericCMYK = QStringLiteral("kCGColorSpaceGenericCMYK");
inline const QString DeviceCMYK = QStringLiteral("kCGColorSpaceDeviceCMYK");
inline const QString GenericLab = QStringLiteral("kCGColorSpaceGenericLab");
} // namespace ColorSpaceName

// A colour space over an ICC profile (LittleCMS). Named system spaces build their profile; any
// other space comes from ICC data. Extended spaces are the same profile with values outside 0...1
// kept (conversions run in float and are not clamped).
class ColorSpace {
public:
    ~ColorSpace();
    ColorSpace(const ColorSpace &) = delete;
    ColorSpace &operator=(const ColorSpace &) = delete;

    // A new colour space of the given system name; nullptr for an unknown name.
    static ColorSpaceRef createWithName(const QString &name);
    // A new colour space from ICC profile data; nullptr (and the error) when the data is no profile
    // or its colour model is not grey, RGB, CMYK or Lab.
    static ColorSpaceRef createWithICCData(const QByteArray &icc, ns::Error *error = nullptr);
    // The extended-range form of a space (itself when already extended); nullptr for nullptr.
    static ColorSpaceRef createExtended(const ColorSpaceRef &space);
    // The same space with the extended range dropped.
    static ColorSpaceRef createNonExtended(const ColorSpaceRef &space);

    // Shared spaces, created once and kept for the process.
    static ColorSpaceRef sRGB();
    static ColorSpaceRef linearSRGB();
    static ColorSpaceRef extendedSRGB();
    static ColorSpaceRef extendedLinearSRGB();
    static ColorSpaceRef displayP3();
    static ColorSpaceRef extendedLinearDisplayP3();
    static ColorSpaceRef genericRGB();
    static ColorSpaceRef genericRGBLinear();
    static ColorSpaceRef deviceRGB();
    static ColorSpaceRef deviceGray();
    static ColorSpaceRef genericGrayGamma22();
    static ColorSpaceRef linearGray();
    static ColorSpaceRef deviceCMYK();
    static ColorSpaceRef genericCMYK();

    // The system name (empty for a space made from ICC data).
    const QString &name() const { return name_; }
    // The profile's description text ("sRGB IEC61966-2.1", "Display P3", ...); for a named space
    // without one, the name.
    QString localizedName() const;
    ColorSpaceModel model() const { return model_; }
    // Colour components, not counting alpha: 1 grey, 3 RGB and Lab, 4 CMYK.
    size_t numberOfComponents() const;
    bool isExtended() const { return extended_; }
    // True when the profile can be a destination of colour conversions (it has the transforms an
    // output needs and is not a device link or abstract profile).
    bool supportsOutput() const;
    // True when the space's transfer function is the perceptual quantizer (HDR).
    bool isPQBased() const { return pq_; }
    // True when the space's transfer function is linear.
    bool isLinear() const { return linear_; }
    // The ICC profile data.
    QByteArray iccData() const { return icc_; }

    // Value equality: the same system name, or the same ICC profile (the header's creation date and
    // profile identifier are not compared), with the same extended range.
    bool equals(const ColorSpace &other) const;
    bool operator==(const ColorSpace &other) const { return equals(other); }
    // True when the two spaces have the same profile, whatever their extended range.
    bool hasSameProfile(const ColorSpace &other) const;
    // Null-safe equality of two references (two nulls are not equal).
    static bool equal(const ColorSpaceRef &a, const ColorSpaceRef &b);
    // True when both profiles are matrix and curve profiles (no look-up tables) with the same
    // colorants, white point and tone curves, whatever their other tags say: two such profiles (two
    // savings of sRGB with different descriptions, say) convert every colour to itself.
    bool hasSameColorimetry(const ColorSpace &other) const;
    // True when 8-bit pixels of this space mean what they mean in sRGB(): every level of each
    // channel alone and of grey converts to itself. Other builds of the sRGB profile (the default RGB
    // profile of new documents is one) differ from ours in bytes, not in what their pixels show, so
    // their pixels may be blended with sRGB ones unconverted. Answered once per space.
    bool matchesSRGBInEightBits() const;

    // The LittleCMS profile handle (cmsHPROFILE), owned by the space. Transforms may be created from
    // it on any thread.
    void *lcmsProfile() const { return profile_; }
    // A text for log lines: "<ColorSpace name-or-description (model)>".
    QString debugDescription() const;

private:
    ColorSpace() = default;
    static ColorSpaceRef make(void *profile, QString name, bool extended, bool linear, bool pq);

    void *profile_ = nullptr;
    QString name_;
    QString description_;
    ColorSpaceModel model_ = ColorSpaceModel::Unknown;
    bool extended_ = false;
    bool linear_ = false;
    bool pq_ = false;
    QByteArray icc_;
    // The colorants, white point and sampled tone curves of a matrix and curve profile; empty for
    // other profiles.
    std::vector<double> colorimetry_;
    mutable std::once_flag srgbChecked_;
    mutable bool matchesSRGB_ = false;
};

} // namespace cg
