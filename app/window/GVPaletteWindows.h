#pragma once

#include "ns/NotificationCenter.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class GVInspectorWindow;
class GVToolsWindow;
class GVPaletteWindowHost;
class QLabel;

// The windows of a tool palette controller besides the document window and the state of their
// visibility: the floating palette window and tools window (floating instance only), the windows
// hidden while an inspector works alone, the pen position text, and what the floating instance
// inspects. One per controller, made on first use; main thread.
struct GVPaletteWindows {
    bool isOutPalette = false;
    QPointer<GVInspectorWindow> inspectorWindow;
    QPointer<GVToolsWindow> toolsWindow;
    // Windows hidden by beginInspectorPaletteExclusive, in order; empty when none is saved.
    std::vector<QPointer<QWidget>> savedPaletteState;
    bool hasSavedPaletteState = false;
    QString penX, penY, penXY;
    QPointer<QLabel> penPositionLabel;
    bool fixedLiquidGlassControls = false;
    int fullScreenShrink = 0;
    // The floating instance: the document window it shows (weakly, through its window).
    GVPaletteWindowHost *inspecting = nullptr;
    QPointer<QWidget> inspectingWindow;
    int frontWindowUpdates = 0;
    std::vector<ns::ScopedObserver> observers;
};

// The application's main window as the floating palette sees it; tests replace it (an empty
// function restores the application's answer).
void GVSetMainWindowProviderForTesting(std::function<QWidget *()> provider);
QWidget *GVPaletteMainWindow();

// Turns the floating palettes on or off after the preference "floatInspectors" changed: every
// palette controller hears the setting change, then the floating palette is made and shown (taking
// the front window's tool), or hidden and destroyed (the in-window palettes taking its tool first).
void GVApplyFloatingPalettesSetting();
