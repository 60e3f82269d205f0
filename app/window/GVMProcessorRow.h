#pragma once

#include "graphics/GVShapeProcessor.h"

#include <QString>

// What the processor palette asks of a row's controller: the "GVMProcessorViewController" class of
// the palette factory registry, one per processor. The editors of the processors implement it; until
// they are registered a minimal row (the processor's name and its enable switch) stands in.
class GVMProcessorRow {
public:
    virtual ~GVMProcessorRow() = default;
    // Shows the processor (and becomes its attributes view controller).
    virtual void loadProcessor(const GVShapeProcessorPtr &processor) = 0;
    virtual GVShapeProcessorPtr processor() const = 0;
    // Every control enabled or not; the enable switch follows its own flag.
    virtual void setViewEnabled(bool enabled, bool enableToggle) = 0;
    virtual void updateControls() {}
    virtual void hideSepBar() {}
    // Whether the controls (not the enable switch) are enabled, and the switch itself.
    virtual bool controlsEnabled() const = 0;
    virtual bool enableToggleEnabled() const = 0;
};

// The class name of the rows in the palette factory registry.
inline const QString GVMProcessorViewControllerClassName = QStringLiteral("GVMProcessorViewController");
