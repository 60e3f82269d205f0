#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class GVDocument;
namespace ae {
class ObjectReference;
class ScriptCommand;
class ScriptingDictionary;
} // namespace ae

// The references other programs send in the get and set events (`ae::ObjectReference`). They name
// - documents of the application ("documents": 'indx' front to back from 0, 'name', 'ID  ' the
//   session identifier),
// - layers of a document ("layers": every layer; "scriptingLayers" and the bitmap, group and shape
//   lists: the top-level ones) or of a group layer, by 'indx' or 'name',
// - graphics of a shape layer by their collection ("graphics", "rectangles", "circles", "lines",
//   "textAreas", "images"): 'indx' in the collection, 'rang' with "star" and "stop" references of
//   graphics of the same layer, 'rele' with "prev" or "next" and "from" the reference of a graphic,
// - every element, or the first, middle or last one, of any of these collections ('indx' with an
//   ordinal), also inside several containers at once (the layers of every document),
// - properties of a document, a layer or a graphic ('prop' with the property's code in the scripting
//   dictionary), read and written through the object's script methods of that key; a property of
//   several objects reads as the list of their values and is set on each.
// Main thread.
namespace GVScriptingReferences {

// The document a reference of the key "documents" names; none when no open document matches.
std::shared_ptr<GVDocument> documentOfReference(const ae::ObjectReference &reference);

// The get event: its direct parameter is the reference; the reply holds the property's value (a
// list of values for several objects), the reference of the object named (a list of references for
// several), or error -1728 "Can't get the object." when the reference names nothing.
void handleGet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary);

// The set event: the reference of a property and the value ("data"). Every object named must have
// the property and may set it, or nothing changes: a read-only property replies error -10006, as
// does setting a whole collection ("Setting 'rectangles' key is not supported."); a value the
// property refuses replies error -10000 with the reason (a width or height below 1 without one); a
// layer value is a layer's reference. The changes of one event are one undo step.
void handleSet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary);

} // namespace GVScriptingReferences
