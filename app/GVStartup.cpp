#include "GVStartup.h"

#include "document/GVDocumentExportServices.h"
#include "document/GVPasteboardHelper.h"
#include "encoder/KLImageEncoderRegistration.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVMarchingAntsFilter.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaWindowController.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVProfile.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLValueTransformers.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessor.h"
#include "layers/GVFilterDrawingContextProvider.h"
#include "ns/UserDefaults.h"
#include "psd/KLPSDRegistration.h"
#include "script/KJSRegistration.h"
#include "svg/GVSVGPath.h"

#include <QFile>
#include <mutex>

namespace {

// The profile the preference "DefaultRGBProfilePath" names; none when it cannot be read.
cg::ColorSpaceRef defaultRGBProfile() {
    const GVProfile::Ref profile = GVProfile::profileDefaultRGB();
    return profile ? profile->colorspace() : nullptr;
}

} // namespace

void GVRegisterAtStartup() {
    // The default colour space is the profile of the preferences (the shipped sRGB profile unless the
    // user chose another).
    GVSetDefaultRGBProfileProvider(defaultRGBProfile);
    GVRegisterFilters();
    // The selection's marching ants take the cycling global colour.
    GVMarchingAntsFilter::setHighlightColorProvider(KLGlobalCIColor);
    GVZaredaFilter::installLayerCoders();
    // The filter palette remembers the chain applied last; the Filter menu's "Last Filter" reads it.
    GVZaredaWindowController::installLastAppliedFilterChainHooks();
    // Filters read the document's colour space and pixel format from the rendering thread's drawing
    // context through the service the layer model installs.
    GVInstallFilterDrawingContextService();
    // Bindings find their value transformers by name.
    KLRegisterValueTransformers();
    // The path model reaches SVG path data through the coder the SVG library installs.
    GVSVGRegisterPathData();
    // The document opens PSD files through the entry the PSD reader and writer install.
    KLPSDRegister();
    // Layers reach the open documents, the decoders and native files for pastes and drops.
    GVInstallClipboardServices();
    // Layers write their files through the document's image encoder and native file writer.
    GVInstallDocumentExportServices();
    // Every export (the document's, the layers' files, WebP and JPEG XL image data) encodes through the
    // image encoder.
    KLImageEncoderRegister();
    // Stored graphics are made only through the registered graphic classes.
    GVRegisterGraphicClasses();
    GVRegisterShapeLayer();
    // Stored and pasted processor chains are made only through the registered processor classes.
    GVRegisterShapeProcessors();
    // Scripts reach the registered classes, methods, functions and structures of the bridge.
    KJSRegisterScriptClasses();
}
