#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class GVDocument;
class GVLayer;
namespace ns {
class Pasteboard;
}

// Pasting rich or plain text makes a text graphic on a new shape layer. The text graphics live in a
// folder above this one, which installs the reader with its registration call; it answers the new
// layer, placed above the current one (none when nothing could be read). Without a reader the paste
// only logs that it cannot make text.
using GVPasteTextReader = std::function<std::shared_ptr<GVLayer>(
    GVDocument &document, const ns::Pasteboard &pasteboard, const QString &type)>;
void GVSetPasteTextReader(GVPasteTextReader reader);
const GVPasteTextReader &GVInstalledPasteTextReader();

// Pasting SVG text makes a shape layer of its graphics (the SVG import folder installs the reader): the
// new layer, placed above the current one and named as the document; none when the data is no SVG.
// Without a reader the paste only logs that it cannot read SVG.
using GVPasteSVGReader =
    std::function<std::shared_ptr<GVLayer>(GVDocument &document, const QByteArray &data)>;
void GVSetPasteSVGReader(GVPasteSVGReader reader);
const GVPasteSVGReader &GVInstalledPasteSVGReader();
