#pragma once

// Lets the document's commands see the view state of the canvas that shows it (the active accessory,
// zoom, rulers, visible rectangle) for menu validation and window restoration. Called once at start-up.
void GVCanvasInstallDocumentViewState();
