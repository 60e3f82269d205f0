/*
 * Declares a varied set of inputs for the palette and passes the input image straight through,
 * without a kernel. The attribute list and the key list differ on purpose: the image is accepted
 * as a value but isn't described in the attributes. Constructing the first instance also registers
 * the class, so its name is unknown to the registry until then.
 */
#include "filters/GVZaredaUIDebugFilter.h"

#include "ci/CIVector.h"

#include <QCoreApplication>
#include <atomic>

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// The class attributes have no entry for "inputImage".
std::vector<GVImageFilter::Input> attributeInputs() {
    // The rectangle is built ahead of the list because its name attribute has to be inserted
    // before it is copied in.
    GVImageFilter::Input rectangle =
        GVImageFilter::vectorInput(QStringLiteral("inputRectangle"), ci::kCIAttributeTypeRectangle,
                                   QStringLiteral("Rectangle"), ci::CIVector::vectorWithX(0, 0, 100, 100));
    rectangle.second.insert(ci::kCIAttributeName, QStringLiteral("inputRectangle"));
    return {GVImageFilter::numberInput(QStringLiteral("inputWidth"), ci::kCIAttributeTypeScalar, tr("Width"),
                                       1.0, 0.01, 100, 0.01, 30),
            GVImageFilter::numberInput(QStringLiteral("inputPercDistance"), ci::kCIAttributeTypeDistance,
                                       QStringLiteral("Perc Dist"), 1.0, 0, 10, 0, 10,
                                       {{GVDisplayAsPercentage, true}}, 1.0),
            GVImageFilter::numberInput(QStringLiteral("inputAngle"), ci::kCIAttributeTypeAngle,
                                       QStringLiteral("Radians°"), 0, 0, 359, 0, 6.283185307179586),
            GVImageFilter::vectorInput(QStringLiteral("inputPosition"), ci::kCIAttributeTypePosition, {},
                                       ci::CIVector::vectorWithX(200, 200)),
            GVImageFilter::vectorInput(QStringLiteral("inputThreeWay"), ci::kCIAttributeTypePosition3,
                                       QStringLiteral("Three Way"), ci::CIVector::vectorWithX(200, 200, 200)),
            rectangle,
            GVImageFilter::colorInput(QStringLiteral("inputColor0"), QStringLiteral("Blue Input Color"),
                                      ci::CIColor(0, 0, 1, 1)),
            GVImageFilter::numberInput(QStringLiteral("inputBool"), ci::kCIAttributeTypeBoolean,
                                       QStringLiteral("BOOL!"), false, {}, {}, {}, {})};
}

// Puts the image key back in front of the eight described keys, giving nine in all. Without it the
// filter wouldn't declare the one input that outputImage reads.
QStringList debugInputKeys() {
    return QStringList{ci::kCIInputImageKey} + GVImageFilter::keysOf(attributeInputs());
}

} // namespace

GVZaredaUIDebugFilter::GVZaredaUIDebugFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVZaredaUIDebugFilter"),
                                    QStringLiteral("Zareda Debug Filter"), {ci::kCICategoryStylize},
                                    QStringLiteral("Just a filter to debug UI things"), attributeInputs()),
                    debugInputKeys()) {
    // Registration on first use of the class. The registry makes a sample instance while it
    // registers, so the flag is set before: that instance must not register again.
    static std::atomic<bool> registered{false};
    // exchange sets the flag and returns its former value in one atomic step. The first
    // constructor sees false and registers; the sample instance made during that call sees true
    // and skips, which ends the recursion. Two threads constructing at once can't both see false.
    if (!registered.exchange(true))
        ci::CIFilter::registerFilterName(QStringLiteral("GVZaredaUIDebugFilter"),
                                         [] { return std::make_shared<GVZaredaUIDebugFilter>(); });
}

// The other eight inputs have no effect on the picture, so changing them exercises only their
// editors.
ci::CIImagePtr GVZaredaUIDebugFilter::outputImage() const {
    return imageValue(ci::kCIInputImageKey);
}
