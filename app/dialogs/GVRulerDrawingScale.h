#pragma once

#include <QObject>

// Connects the canvas's measuring rulers to the drawing-scale popover: the read-out's set-DPI button
// and the ruler menu's "Assign Drawing Scale" open it for their ruler. Main thread.
class GVRulerDrawingScaleTarget : public QObject {
    Q_OBJECT
public:
    // The menu item's represented object holds the ruler, the canvas and the view point of the click
    // ("location", a point text); the popover opens there when the document measures in inches or
    // centimetres.
    Q_INVOKABLE void showControllerFromMenuItem(QObject *menuItem);
};

// Installs the button's hook and the menu's target (GVInstallDialogs calls it).
void GVInstallRulerDrawingScale();
