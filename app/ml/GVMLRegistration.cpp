/*
 * Gathers the start-up registrations in one call and hands each to its own module.
 */
#include "ml/GVMLRegistration.h"

#include "ml/GVBitmapLayer+MLAdditions.h"
#include "ml/GVInpaintingPaletteViewController.h"
#include "window/GVToolPaletteController.h"

void GVMLRegister() {
    GVBitmapLayerMLAdditions::install();
    GVInpaintingPaletteViewController::registerPaletteClass();
}
