#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class GVDocument;
namespace ae {
class ScriptCommand;
class ScriptingDictionary;
} // namespace ae

// The references other programs send in the get and set events: an 'obj ' descriptor with "key",
// "form", "seld" and "from" (the container's reference; none for the application). They name
// - documents of the application ("documents": 'indx' front to back from 0, 'name', 'ID  ' the
//   session identifier),
// - layers of a document ("layers": every layer; "scriptingLayers" and the bitmap, group and shape
//   lists: the top-level ones) or of a group layer, by 'indx' or 'name',
// - graphics of a shape layer by their collection ("graphics", "rectangles", "circles", "lines",
//   "textAreas", "images"): 'indx' in the collection, 'rang' with "star" and "stop" references of
//   graphics of the same layer, 'rele' with "prev" or "next" and "from" the reference of a graphic,
// - properties of a document or a layer ('prop' with the property's code in the scripting
//   dictionary), read and written through the object's script methods of that key.
// Main thread.
namespace GVScriptingReferences {

// The document of a reference's fields (key "documents"); none when no open document matches.
std::shared_ptr<GVDocument> documentOfReference(const QVariantMap &fields);

// The get event: its direct parameter is the reference; the reply holds the property's value, the
// reference of the object named (a list of references for several graphics), or error -1728 "Can't
// get the object." when the reference names nothing.
void handleGet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary);

// The set event: the reference of a property and the value ("data"). A read-only property replies
// error -10006; a width or height below 1 error -10000; a layer value is a layer's reference.
void handleSet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary);

} // namespace GVScriptingReferences
