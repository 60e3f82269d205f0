#pragma once

// Installs what the dialogs answer for the rest of the program: the application delegate's New Image
// command (the open New Image window comes forward and proposes its values again, else a new one
// opens) and the closing of every New Image window that the delegate's paste needs; the document's
// Image Size and Canvas Size sheets; the grid, new-guide and fill windows; the progress sheet of
// document jobs; the PDF import window behind the document's PDF opening; the image comparison window
// behind the compare command and Window > Compare Two Front Windows; the document's metadata window;
// the camera window (File > New Image from Camera, Layer > New Layer from Camera); and data merge
// (the document's controller and the canvas's palette). The program
// calls it at start-up; tests call it too. Calling it again changes nothing.
void GVInstallDialogs();
