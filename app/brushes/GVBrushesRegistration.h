#pragma once

// Installs the brush engine: the ten painting entries of the bitmap layers, the shared brush of the
// window services, the canvas's brush size, the application's "Brush Designer" command and the
// designer's following of the selected tool. The program calls it after GVToolsRegister(); tests
// that paint call it too.
void GVBrushesRegister();
