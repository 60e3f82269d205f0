// Every registered default of the application, in one table.
#include "shell/GVDefaults.h"
#include "shell/GVShellInfo.h"

#include "cg/Color.h"
#include "foundation/KLFileUtilities.h"

// These values hold until the flags are recomputed. The starting values of GVPreCanvasBlit and
// GVIOSurfaceBatchDabs agree with the preCanvasBlit and IOSurfaceBatchDabs entries of the table
// below; change each pair together.
bool GVPreCanvasBlit = true;
bool GVIOSurfaceBatchDabs = true;
bool GVFullMetalDraw = false;
bool GVColorUI = true;
int GVIOSurfaceBatchDabsCount = 8;
bool GVDebugOn = false;

#ifndef ORVIA_UPDATE_FEED_URL
// Used only when the build defines no address of its own. A build's definition must be a quoted
// string literal, since QStringLiteral takes its text at compile time.
#define ORVIA_UPDATE_FEED_URL ""
#endif

QString GVUpdateFeedURLString() {
    return QStringLiteral(ORVIA_UPDATE_FEED_URL);
}

namespace {

// Takes red, green and blue as fractions, so black is 0, 0, 0. The table receives the archived
// form, and a reader has to unarchive it to get a cg::Color.
QVariant color(double r, double g, double b) {
    return GVArchiveObject(QVariant::fromValue(cg::Color::rgb(r, g, b)));
}
// Each helper fixes the type stored in the QVariant, whatever the literal looks like: f(20) holds
// a float, i(20) an int. Narrowing to float also rounds, so f(0.9) read back as a double is about
// 0.89999998 and does not equal 0.9.
QVariant f(double value) {
    return QVariant(float(value));
}
QVariant i(int value) {
    return QVariant(value);
}
QVariant b(bool value) {
    return QVariant(value);
}
QVariant s(const char *value) {
    return QVariant(QString::fromUtf8(value));
}

} // namespace

// Builds a new map on every call. The keys are exact, case-sensitive strings, so a key changed
// here no longer matches code that asks for the old spelling. Assigning a key twice would keep
// only the later value, without a warning.
QVariantMap GVRegisteredDefaultsTable() {
    QVariantMap d;
    // Painting and brushes.
    d["pixelBrushSize"] = f(20);
    d["antiAliasPencil"] = b(false);
    d["pencilTabletPressure"] = b(false);
    d["antiAliasEraser"] = b(true);
    d["tabletPressureEraser"] = b(true);
    d["dodgeBurnRangeTag"] = i(0);
    d["dodgeBurnExposure"] = f(30);
    d["redEyeBrushIntensity"] = f(80);
    d["blurBrushIntensity"] = f(80);
    d["blurBrushRadius"] = f(4);
    d["pencilScrachPadOpactiy"] = f(100);
    d["cloneToolOpacity"] = i(100);
    d["smudgeToolOpacity"] = i(100);
    d["burnToolOpacity"] = i(100);
    d["dodgeToolOpacity"] = i(100);
    d["coalesceBrush"] = b(false);
    d["slowMoBrushSpeed"] = f(3);
    d["velocityBrush"] = b(true);
    d["brushDisplayUpdateCount"] = i(4);
    d["IOSurfaceBatchDabs"] = b(true);
    // Stored as an int, while pixelBrushSize above is a float of the same value.
    d["repairBrushSize"] = i(20);
    // Selection, fill and canvas tools.
    d["fillTolerance"] = f(20);
    d["floodFillContiguous"] = b(true);
    d["magicTolerance"] = f(20);
    d["contiguousSelectionWand"] = b(true);
    d["freeSelectionAntiAlias"] = b(true);
    d["selectionCornerRadius"] = f(10);
    d["lastFeatherRadius"] = f(10);
    d["instantAlphaContiguous"] = b(true);
    d["smoothInstantAlphaEdges"] = b(true);
    d["doubleClickTransformsBitmapSelections"] = b(true);
    d["drawMarchingAntsSelection"] = b(true);
    d["cropConstrainToCanvas"] = b(true);
    d["cropHUDOpacity"] = i(60);
    d["scaleRotateKeepAspectRatio"] = b(true);
    d["resizeCanvasOnRotate"] = b(true);
    // A separate key from resizeCanvasOnRotate; changing one default leaves the other as it is.
    d["rotateResizesCanvas"] = b(true);
    d["lastCanvasColorPickerScale"] = i(4);
    d["colorLoupeRadius"] = i(200);
    d["colorLoupeSampleScreen"] = b(true);
    // Shapes and text.
    d["keepObjectsSelectedAfterDraw"] = b(true);
    d["fillBitmapShape"] = b(true);
    d["strokeBitmapShape"] = b(true);
    d["bitmapStrokeSize"] = f(1);
    d["rectCornerRadius"] = f(10);
    d["shapeWidth"] = f(0);
    d["shapeHeight"] = f(0);
    d["lastFontFamilyName"] = s("Helvetica");
    d["lastFontFamilySize"] = f(24);
    d["displayFaceInFontPopup"] = b(true);
    // Canvas and display.
    d["renderer86"] = s("metal");
    d["pixelBacking86"] = s("io");
    d["canvasSWBlit"] = b(false);
    d["preCanvasBlit"] = b(true);
    d["scaleAtLayersForDisplay"] = b(true);
    d["superScrollCanvas"] = b(true);
    d["showPixelGrid"] = b(true);
    d["scrubbyZoom"] = b(true);
    d["ignoreRotateGesture"] = b(true);
    d["autoSelectLayers"] = b(true);
    d["showUndoNotifications"] = b(true);
    d["toolSwitchNotifications"] = b(true);
    d["hideHudOnMouseDown"] = b(true);
    d["fullScreenBackgroundColor"] = color(0, 0, 0);
    d["fullScreenChangesColor"] = b(false);
    d["guidesColor"] = color(0.259, 0.326, 0.409);
    // The alpha entries are written as fractions, here 1 and further down 0.8, whereas the opacity
    // entries hold numbers such as 60 and 100. Do not carry a value from one kind to the other.
    d["backgroundAlpha"] = f(1);
    d["guideSnapTolerance"] = i(10);
    d["snapToGuides"] = b(true);
    d["snapToCanvasBounds"] = b(true);
    d["snapToGrid"] = b(false);
    d["snapToLayers"] = b(true);
    d["snapToShapes"] = b(true);
    d["snapToSelection"] = b(true);
    d["defaultGridSpacing"] = i(10);
    d["provideHapticFeedback"] = b(true);
    // Window, palettes and interface.
    d["selectedToolTag"] = f(16);
    d["transparentPalettes"] = b(true);
    d["layerTableRowHeight"] = f(36);
    d["lazyLoadPalettes"] = b(true);
    d["smallFloatingToolsPalette"] = b(true);
    d["extendToolsUnderWindowButtons"] = b(true);
    d["opaqueInspectorPalette"] = b(true);
    d["shortAnimations"] = b(true);
    // Stored as a 64-bit integer, unlike the entries made with i().
    d["windowTabsBehavior"] = QVariant(qint64(1));
    d["colorPalette"] = b(true);
    d["fullScreenToolPaletteAlpha"] = f(0.8);
    d["buttonBackgroundColor"] = color(0.214, 0.241, 0.328);
    d["buttonBackgroundGradientStartColor"] = color(0.17, 0.189, 0.292);
    d["buttonBackgroundGradientEndColor"] = color(0.101, 0.117, 0.15);
    d["toolTipDelay"] = f(0.5);
    d["GVColorPickerInputMode"] = i(0);
    d["KLHexColorPickerPrefGenerateDevice"] = b(true);
    // Documents, files and export.
    d["lastResolution"] = f(72);
    d["lastNewDocumentBPC"] = i(8);
    d["resizeKeepAspectRatio"] = b(true);
    d["resizeAlgorithm"] = i(2);
    d["compressOnFileSave"] = b(true);
    d["saveIconPreview"] = b(false);
    d["useUndoDatabase"] = b(true);
    d["undoWriteFrequencySec"] = i(10);
    d["autosaveBehavior"] = s("orvia");
    d["jpegCompression"] = f(0.9);
    // The amount in this nested map is a double, while jpegCompression and
    // lastWebExportCompression hold 0.9 as a float. The three are independent copies, so a new
    // default quality has to be entered in each.
    d["lastWebExportSettings"] =
        QVariantMap{{"uti", QStringLiteral("public.jpeg")}, {"compressionAmount", 0.9}};
    // Names the same format as the "uti" in the map above; change the two together.
    d["lastWebExportFlavor"] = s("JPEG");
    d["lastWebExportCompression"] = f(0.9);
    d["lastWebExportShouldCrushPNG"] = b(true);
    d["workflowImageFormat"] = s("PNG");
    // The sRGB profile shipped with the program's resources.
    d["DefaultRGBProfilePath"] = GVResourcesFolder() + QStringLiteral("/profiles/sRGB Profile.icc");
    // This is the four-letter text "null", not an empty QVariant, so a reader has to compare
    // strings.
    d["defaultWorkingColorSpace"] = s("null");
    // Application.
    d["FullScreenHotKeyCombo"] = QVariantMap{{"keyCode", 26}, {"modifiers", 768}};
    d["layeredScreenshots"] = b(true);
    d["showStartWindow"] = b(true);
    d["checkForImportantNews"] = b(true);
    d["fuzzyAB"] = b(true);
    // Scripts from other processes ask first (the alert's "do not ask again" with Allow turns it on).
    d["enableScriptRun"] = b(false);
    // Seconds a script may run before it is stopped; 0 lets it run for ever.
    d["scriptTimeLimit"] = i(300);
    // The feed checker's settings.
    d["automaticallyChecksForUpdates"] = b(true);
    d["sendsSystemProfileInUpdateChecks"] = b(true);
    d["enableSystemProfiling"] = b(true);
    // Comes from the build setting, so the registered address and GVUpdateFeedURLString cannot
    // differ.
    d["updateFeedURL"] = GVUpdateFeedURLString();
    return d;
}
