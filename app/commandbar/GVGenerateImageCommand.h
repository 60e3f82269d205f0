#pragma once

#include <QString>

// The command bar's "nb <prompt>": the prompt (with the current bitmap layer's pixels) goes to the
// generative image service with the user's key, under a progress sheet on the current document; the
// answer replaces the layer's pixels, scaled to the layer's former size, as one undo step, or opens as
// a new document when the current layer is no bitmap layer. A failure closes the sheet and says why in
// an alert; nothing changes. Answers true once the request has been started. Main thread.
bool GVGenerateImageFromPrompt(const QString &prompt);
