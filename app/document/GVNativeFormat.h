#pragma once

#include "cg/Image.h"
#include "foundation/GVSizeStrings.h"

#include <QColor>
#include <QSizeF>
#include <QString>

namespace ns {
class Error;
}

// The native file: an SQLite database with the tables image_attributes, layers and layer_attributes,
// application identifier 'Orva' and user version 4. These are its names and the plain functions
// around it that work without a document.

inline const QString GVOrviaTypeIdentifier = QStringLiteral("com.kestrelloom.orvia");
inline const QString GVOrviaTypeName = QStringLiteral("Orvia Image");
inline const QString GVShapeLayerUTI = QStringLiteral("com.kestrelloom.orvia.shapelayer");
constexpr int GVOrviaApplicationID = 0x4F727661; // 'Orva'
constexpr int GVOrviaUserVersion = 4;
constexpr int GVOrviaFileVersion = 4;
// The largest canvas side a file may give; larger sizes are refused before anything is allocated.
constexpr double GVOrviaMaximumCanvasDimension = 131072;

// Keys of image_attributes.
inline const QString GVImageSizeDatabaseTag = QStringLiteral("imageSize");
inline const QString GVImageDPITag = QStringLiteral("dpi");
inline const QString GVImageBitsPerPixel = QStringLiteral("bitsPerPixel");
inline const QString GVImageBitsPerComponent = QStringLiteral("bitsPerComponent");
inline const QString GVImageShowsGridTag = QStringLiteral("orvia.showsGrid");
inline const QString GVImageGridUsesDotsTag = QStringLiteral("orvia.gridUsesDots");
inline const QString GVImageScalesGridTag = QStringLiteral("orvia.scalesGrid");
inline const QString GVImageGridBlendModeTag = QStringLiteral("orvia.gridBlendMode");
inline const QString GVImageGridSpacingTag = QStringLiteral("orvia.gridSpacing");
inline const QString GVImageFileVersionTag = QStringLiteral("orvia.fileVersion");
inline const QString GVImageAppVersionTag = QStringLiteral("orvia.appVersion");
inline const QString GVEDREnabledTag = QStringLiteral("orvia.edrEnabled");
inline const QString GVImageGridColorTag = QStringLiteral("orvia.gridColor");
inline const QString GVImagePrintInfoTag = QStringLiteral("orvia.printInfo");
inline const QString GVImageSmartExportURLTag = QStringLiteral("orvia.smartExportURL");
inline const QString GVImageDataMergeMergeURLTag = QStringLiteral("orvia.dataMergeURL");
inline const QString GVImageGuidesTag = QStringLiteral("orvia.guides");
inline const QString GVImageGuidesVisibleTag = QStringLiteral("orvia.guidesVisible");
inline const QString GVImageGuidesLockedTag = QStringLiteral("orvia.guidesLocked");
inline const QString GVImageSnapsToGridTag = QStringLiteral("orvia.snapsToGrid");
inline const QString GVImageSnapToGuidesTag = QStringLiteral("orvia.snapToGuides");
inline const QString GVImageSnapToCanvasBoundsTag = QStringLiteral("orvia.snapToCanvasBounds");
inline const QString GVImageSnapLayerBoundsTag = QStringLiteral("orvia.snapToLayerBounds");
inline const QString GVImageSnapToShapesTag = QStringLiteral("orvia.snapToShapes");
inline const QString GVImageSnapToSelectionTag = QStringLiteral("orvia.snapToSelection");
inline const QString GVImageSnapToCanvasRulersTag = QStringLiteral("orvia.snapToCanvasRulers");
inline const QString GVImageSaveLayerCompositeTag = QStringLiteral("orvia.saveLayerComposite");
inline const QString GVImageExifDataTag = QStringLiteral("orvia.exifData");
inline const QString GVImageICCProfileData = QStringLiteral("colorProfile");
inline const QString GVImageProfileData = QStringLiteral("orvia.profileData");
inline const QString GVImageWorkingProfileName = QStringLiteral("orvia.workingColorSpaceName");
inline const QString GVImageCompositeTag = QStringLiteral("composite");
inline const QString GVImageThumbnailTag = QStringLiteral("thumbnail");
inline const QString GVCanvasSelectionParentId = QStringLiteral("document.canvasSelection");

// The version string written under "orvia.appVersion"; its first component is the major version.
inline const QString GVOrviaAppVersion = QStringLiteral("8.0");
constexpr int GVOrviaMajorVersion = 8;

// Writes the image as a minimal native file (one bitmap layer, its frame, composite and canvas size).
// The file at the path is replaced only once the new one is complete.
bool GVWriteCGImageToOrviaFile(const cg::ImageRef &image, const QString &path);
// The stored composite of a native file, upright; nullptr (with a log line) when there is none.
cg::ImageRef GVCreateImageFromOrviaFilePath(const QString &path);

// "{r, g, b, a}" with six decimals, sRGB components; a null string for an invalid colour.
QString GVStringFromNonColorMatchedColor(const QColor &color);
// The colour of such a text (leading blanks ignored, exactly four parts); invalid otherwise.
QColor GVNonColorMatchedColorFromString(const QString &text);

// The preference "autosaveBehavior": 0 off, 1 native files only, 2 all files.
int GVAutosaveBehavior();
void GVSetAutosaveBehavior(int behavior);
// Whether documents of the type autosave in place under the current behaviour.
bool GVAutosavesType(const QString &type);

// The text forms of sizes ("{w, h}") are GVSizeString and GVSizeFromString of foundation/GVSizeStrings.h.
// Writes `bytes` to a new file beside `path` and renames it over `path` (which is untouched on failure).
bool GVWriteDataReplacingFile(const QByteArray &bytes, const QString &path, ns::Error *error = nullptr);
// A new path in the folder of `path` for a file that will replace it.
QString GVTemporaryPathBeside(const QString &path);
// Removes the temporary files of saves that were killed before they finished (as GVTemporaryPathBeside
// names them, with their journals) from the folder, when older than the given age. Answers how many.
int GVRemoveLeftoverTemporaryFiles(const QString &folder, int olderThanSeconds = 600);
// Renames `from` over `to` in one step; false (and `from` left) on failure.
bool GVReplaceFile(const QString &from, const QString &to);
