#pragma once

#include <QString>
#include <QWidget>

class GVDocument;
class GVToolPaletteController;

// What the sheets of this folder share: the window a document's sheets sit on (its window
// controller's window; null for a document without a window), the tool palette of that window, and
// the grouped pixel text "%ld × %ld px, %@ pixels" (the product grouped in the user's locale).
QWidget *GVWindowForSheet(GVDocument &document);
GVToolPaletteController *GVPaletteControllerForDocument(GVDocument &document);
QString GVPixelSizeText(qint64 width, qint64 height);
// The size unit to show for a stored ruler unit: 0, 1 and 2 as they are, anything else pixels.
unsigned long GVSupportedSizeUnit(qint64 storedUnit);
