#pragma once

// Installs the layer model's answer to the filters' drawing-context questions
// (GVFilterDrawingContextService): the calling thread's drawing context, its document's colour space
// and pixel format, and its filter-chain snapshot. Called once at start-up (and by tests); idempotent.
void GVInstallFilterDrawingContextService();
