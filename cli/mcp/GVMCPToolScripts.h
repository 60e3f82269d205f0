#pragma once

#include <QString>

// The scripts the protocol's tools run in the editor. Each is one function called at once; it prints
// exactly one line of JSON: the tool's answer, or an object with an "error" member. Every value taken
// from a client arrives here already made into a JavaScript string literal (or a number or a keyword
// built by the caller), so that no argument can change what a script does. Pure text operations.

// A JavaScript string literal that evaluates to `text`, whatever it holds (ae::javaScriptStringLiteral,
// which the workflow actions' scripts use as well).
QString GVJSLiteral(const QString &text);

// Opens the file at `pathLiteral` and prints its path, canvas size, layer count and session identifier.
QString GVOpenDocumentJS(const QString &pathLiteral);
// Exports the document opened from `inputLiteral` (a literal, or null for the frontmost document) to
// `outputLiteral` as `typeLiteral`; `quality` holds decimal digits or null (lossless).
QString GVExportDocumentJS(const QString &inputLiteral, const QString &outputLiteral,
                           const QString &typeLiteral, const QString &quality);
// Lists the open documents.
QString GVListDocumentsJS();
// Describes the open document whose session identifier equals `sessionLiteral`.
QString GVDocumentInfoJS(const QString &sessionLiteral);
// Takes a layered screenshot, hiding window shadows when `hideShadows`, and lists the new documents.
QString GVLayeredScreenshotJS(bool hideShadows);
