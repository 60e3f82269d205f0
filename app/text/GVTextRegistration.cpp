// The one registration call of the text folder: the text graphic classes join the graphic class
// registry, so the shape layer and the archive make them by their stored names.

#include "graphics/GVGraphic.h"
#include "text/GVTextArea.h"

void GVTextRegister() {
    GVRegisterGraphicClass(QStringLiteral("TextArea"), [] { return std::make_shared<GVTextArea>(); });
}
