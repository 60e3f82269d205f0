/*
 * Turns one colour into keyed-archive data and back. Writing reduces the colour to a model number
 * with two or four plain numbers, plus the ICC profile when asked. Reading decides which space
 * those numbers belong to: the caller's target first, then the stored profile, then a default for
 * the model. The gv functions forward to the kl ones, so both names give the same result.
 */
#include "foundation/KLColorArchive.h"

#include "foundation/GVLog.h"
#include "ns/KeyedArchive.h"

namespace {

// Built on first use and then shared, so repeated reads of grey archives do not create the space
// again.
cg::ColorSpaceRef genericGray() {
    static const cg::ColorSpaceRef space = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray);
    return space;
}

} // namespace

QByteArray klArchiveColorDataShouldIncludeColorSpace(const cg::Color &color, bool includeColorSpace) {
    cg::Color c = color;
    QVariantMap values{{"v", qint64(1)}};
    if (!c.isValid()) {
        values.insert("m", qint64(0));
    } else {
        const cg::ColorSpaceModel model = c.colorSpace()->model();
        if (model != cg::ColorSpaceModel::RGB && model != cg::ColorSpaceModel::Monochrome)
            c = c.convertedTo(cg::ColorSpace::sRGB());
        // The model is asked of the copy again, since a CMYK colour, for example, has become sRGB
        // by now and has to be stored as model 1.
        values.insert("m", qint64(c.colorSpace()->model() == cg::ColorSpaceModel::RGB ? 1 : 0));
        const auto &k = c.components();
        if (k.size() == 4) {
            values.insert("r", k[0]);
            values.insert("g", k[1]);
            values.insert("b", k[2]);
            values.insert("a", k[3]);
        } else if (k.size() == 2) {
            values.insert("w", k[0]);
            values.insert("a", k[1]);
        }
        if (includeColorSpace) {
            const QByteArray icc = c.colorSpace()->iccData();
            // An empty profile is left out, so that the reader finds no key and takes its default
            // space.
            if (!icc.isEmpty()) values.insert("icc", icc);
        }
    }
    return ns::KeyedArchive::archivedDataWithTopLevelValues(values);
}

QByteArray klArchiveColorDataWithColorProfile(const cg::Color &color) {
    return klArchiveColorDataShouldIncludeColorSpace(color, true);
}

cg::Color klColorFromArchivedData(const QByteArray &data, const cg::ColorSpaceRef &colorSpace) {
    ns::Error error;
    bool ok = false;
    const QVariantMap values = ns::KeyedArchive::unarchivedTopLevelValues(data, {}, &error, &ok);
    if (!ok) GVLog(QStringLiteral("gvColorFromArchivedData error: '%1'").arg(error.localizedDescription()));
    // A missing key reads as 0, so data without "v" ends here too.
    if (values.value("v").toLongLong() == 0) return {};
    const qint64 model = values.value("m").toLongLong();
    auto number = [&](const char *key) { return values.value(QString::fromLatin1(key)).toDouble(); };
    if (model == 0) {
        const std::vector<double> grey{number("w"), number("a")};
        if (colorSpace) return cg::Color(genericGray(), grey).convertedTo(colorSpace);
        ns::Error iccError;
        const cg::ColorSpaceRef icc =
            values.contains("icc")
                ? cg::ColorSpace::createWithICCData(values.value("icc").toByteArray(), &iccError)
                : nullptr;
        // The profile counts only if it could be read and has one component; two numbers, grey and
        // alpha, would not fit an RGB space.
        if (icc && icc->numberOfComponents() == 1) return cg::Color(icc, grey);
        return cg::Color(cg::ColorSpace::genericGrayGamma22(), grey);
    }
    if (model != 1) return {};
    const std::vector<double> rgb{number("r"), number("g"), number("b"), number("a")};
    // A target space takes precedence: the stored profile is not looked at in this branch.
    if (colorSpace) {
        // The numbers are re-tagged with the target; a target that is not RGB receives them converted.
        if (colorSpace->numberOfComponents() == 3) return cg::Color(colorSpace, rgb);
        return cg::Color(cg::ColorSpace::sRGB(), rgb).convertedTo(colorSpace);
    }
    ns::Error iccError;
    const cg::ColorSpaceRef icc =
        values.contains("icc")
            ? cg::ColorSpace::createWithICCData(values.value("icc").toByteArray(), &iccError)
            : nullptr;
    if (icc && icc->numberOfComponents() == 3) return cg::Color(icc, rgb);
    return cg::Color(cg::ColorSpace::sRGB(), rgb);
}

QByteArray gvArchiveDataShouldIncludeColorSpace(const cg::Color &color, bool includeColorSpace) {
    return klArchiveColorDataShouldIncludeColorSpace(color, includeColorSpace);
}

cg::Color gvColorFromArchivedData(const QByteArray &data, const cg::ColorSpaceRef &colorSpace) {
    return klColorFromArchivedData(data, colorSpace);
}

bool KLIsColorArchive(const QByteArray &data) {
    bool ok = false;
    const QVariantMap values = ns::KeyedArchive::unarchivedTopLevelValues(data, {}, nullptr, &ok);
    // Ordinary keyed archives keep their object under "root", so its presence marks the data as
    // something other than a flat colour archive. Unreadable data gives false without a log line.
    return ok && values.contains("v") && !values.contains("root");
}
