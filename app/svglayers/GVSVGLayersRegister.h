#pragma once

// Installs SVG import and writing into the folders below: the document's opening of SVG files (the
// import window and the direct build), SVG pasted into a document and SVG files dropped onto a group
// (each a new shape layer of the file's graphics), and the SVG writer of documents and shape layers.
// The program and the tests call it once at start-up; more calls change nothing. Main thread.
void GVSVGLayersRegister();
