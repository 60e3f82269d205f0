/*
 * Sets up a real document, layer and palette for a test and supplies made-up filters to put in
 * them. number() describes one numeric input, defineFilter() turns such descriptions into a
 * registered filter, and add() puts a filter of a given name on the layer's style chain. Tests
 * then reach the palette's controllers through row() and input(). add() runs the pending events
 * itself; a test that changes something by other means calls endEvent().
 */
#pragma once

// The filter palette over a document with a 1000 × 600 canvas and a bitmap layer, and filters whose
// inputs a test describes.

#include "FilterStackTestSupport.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaViewController.h"
#include "filterstack/GVZaredaWindowController.h"
#include "foundation/GVActionLabel.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"
#include "ns/UndoManager.h"
#include "window/GVFilterCommands.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace filterstacktest;

namespace zaredatest {

// A filter whose inputs are whatever a test describes; registered under the name it is given, so
// that copies of its entries (reset, undo) are made like those of any other filter.
class InputsFilter : public ci::CIFilter {
public:
    InputsFilter(const QVariantMap &attributes, const QStringList &keys) : ci::CIFilter(attributes, keys) {}
    // The input image goes out unchanged whatever the other inputs hold, so a test can describe
    // any inputs without rendering code.
    ci::CIImagePtr outputImage() const override { return imageValue(ci::kCIInputImageKey); }
};

// A bound left as an invalid QVariant gets no key in the map at all, which differs from a bound of
// 0: QVariant(0) is valid and is stored. So number(name, type, 0.5, 0, 1) has a slider range of 0
// to 1 and no hard minimum or maximum.
inline QVariantMap number(const QString &display, const QString &type, double def, QVariant sliderMin,
                          QVariant sliderMax, QVariant min = {}, QVariant max = {}) {
    QVariantMap a{{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                  {ci::kCIAttributeType, type},
                  {ci::kCIAttributeDefault, def}};
    if (!display.isNull()) a[ci::kCIAttributeDisplayName] = display;
    if (sliderMin.isValid()) a[ci::kCIAttributeSliderMin] = sliderMin;
    if (sliderMax.isValid()) a[ci::kCIAttributeSliderMax] = sliderMax;
    if (min.isValid()) a[ci::kCIAttributeMin] = min;
    if (max.isValid()) a[ci::kCIAttributeMax] = max;
    return a;
}

// Registers a filter of that name with an image input and the given inputs (in that order).
inline void defineFilter(const QString &name, const QList<QPair<QString, QVariantMap>> &inputs) {
    QVariantMap attributes{{ci::kCIAttributeFilterName, name},
                           {ci::kCIAttributeFilterDisplayName, QStringLiteral("Test ") + name}};
    QStringList keys{ci::kCIInputImageKey};
    attributes[ci::kCIInputImageKey] = QVariantMap{{ci::kCIAttributeClass, QStringLiteral("CIImage")},
                                                   {ci::kCIAttributeType, ci::kCIAttributeTypeImage}};
    // keys keeps the order of the inputs, which the map cannot since it sorts by name. A name
    // given twice would be listed twice, but only its last description would stay in the map.
    for (const auto &input : inputs) {
        keys << input.first;
        attributes[input.first] = input.second;
    }
    // The lambda captures copies, because it is called long after these locals are gone. Each call
    // makes a new filter, so instances share no input values.
    ci::CIFilter::registerFilterName(
        name, [attributes, keys] { return std::make_shared<InputsFilter>(attributes, keys); });
}

inline cg::ImageRef solid(int w, int h) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(w), size_t(h), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), size_t(w) * 4);
    // Every byte is 200, alpha included. As the colour is premultiplied, that is white at 200/255,
    // about 78% opacity. A row takes w * 4 bytes, 64 for a width of 16.
    std::vector<uint8_t> pixels(format.byteCount(), 200);
    return cg::Image::create(format, pixels.data());
}

struct ZaredaPaletteTest : ::testing::Test {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<GVZaredaViewController> palette;

    void SetUp() override {
        registerOnce();
        GVRegisterFilterPaletteClasses();
        document = GVDocument::create();
        document->makeWindowControllers();
        document->setCanvasSize(QSizeF(1000, 600));
        document->setColorSpace(cg::ColorSpace::sRGB());
        layer = GVBitmapLayer::layerWithSize(QSizeF(16, 16), document);
        EXPECT_TRUE(layer->drawableAccumulator()->setCGImage(solid(16, 16)));
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        // Pending events run before the undo stack is cleared, so that anything they record is
        // cleared too and a test starts with nothing to undo.
        QCoreApplication::processEvents();
        document->removeAllUndoActions();
        // The engine has no vignette of its own: a stand-in with the inputs whose display rules differ.
        if (!ci::CIFilter::filterWithName(QStringLiteral("CIVignetteEffect")))
            defineFilter(QStringLiteral("CIVignetteEffect"),
                         {{QStringLiteral("inputRadius"),
                           number(QStringLiteral("Radius"), ci::kCIAttributeTypeScalar, 0.5, 0, 1)},
                          {QStringLiteral("inputIntensity"),
                           number(QStringLiteral("Intensity"), ci::kCIAttributeTypeScalar, 0.125, 0, 1)}});
        palette = std::make_unique<GVZaredaViewController>();
        // The document is set before the view is asked for, and the reload comes last, when both
        // are in place. The result of view() is not needed, only the call.
        palette->setDocument(document);
        palette->view();
        palette->reloadStyleChain();
    }
    // The palette goes first, while its document is still open, and pending events run before the
    // close. The last two calls reset static state that would otherwise carry over into the next
    // test.
    void TearDown() override {
        palette.reset();
        QCoreApplication::processEvents();
        document->close();
        GVFilterCommands::clearLastFilterSettings();
        GVZaredaWindowController::resetForTesting();
    }

    // Adds a filter of that name at row 0 as the Filter menu does, and ends the event's undo group.
    std::shared_ptr<GVZaredaFilter> add(const QString &name) {
        auto filter = GVZaredaFilter::imageFilterWithName(name);
        EXPECT_TRUE(filter) << name.toStdString();
        // EXPECT_TRUE records a failure but does not stop the test, so a missing filter has to be
        // caught here before it reaches the layer.
        if (!filter) return nullptr;
        // Row 0 pushes earlier filters down: after add(A) and add(B), B is row 0 and A is row 1.
        layer->insertStyleChainFilter(filter, 0);
        layer->setShowStyleChain(true);
        endEvent();
        return filter;
    }
    void endEvent() { QCoreApplication::processEvents(); }
    ns::UndoManager *undo() { return document->undoManager(); }
    // Null when there is no such row. The controller still belongs to the palette, so don't hold
    // the pointer across a change to the chain.
    GVZaredaFilterViewController *row(size_t i) {
        return i < palette->filterControllers().size() ? palette->filterControllers()[i].get() : nullptr;
    }
    // Null when the row is missing or when the key's controller is not a T, so a test can also use
    // it to check which class of controller an input was given.
    template <class T> T *input(size_t rowIndex, const QString &key) {
        GVZaredaFilterViewController *r = row(rowIndex);
        return r ? dynamic_cast<T *>(r->controllerForKey(key)) : nullptr;
    }
};

} // namespace zaredatest
