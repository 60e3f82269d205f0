// PSD action descriptors: the reader of the keyed, typed items (with nesting capped), the effect
// accessors, and the writer of the effect descriptors of the layer-effects block.

#include "psd/KLPSDDescriptor.h"
#include "foundation/GVLog.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDTextEngineParser.h"
#include "psd/KLPSDUtils.h"

namespace {

// An ID in the string-or-ID form as text: the string, or the four characters of the code.
QString readIDText(KLPSDStream &stream) {
    uint32_t code = 0;
    const QString text = stream.readPSDStringOrGetFourByteID(&code);
    // A null string marks the four-character form, while an empty one is a string that was
    // present. Testing isEmpty instead would mix up the two.
    return text.isNull() ? KLPSDStringForHFSTypeCode(code) : text;
}

} // namespace

std::shared_ptr<KLPSDDescriptor>
KLPSDDescriptor::descriptorWithStream(KLPSDStream &stream, const std::shared_ptr<KLPSD> &psd, int depth) {
    // Nested descriptors recurse through here, so the cap bounds the use of the stack. The refusal
    // comes before a byte is read, leaving the stream at the start of the descriptor.
    if (depth >= kMaximumDepth) {
        GVLog(QStringLiteral("PSD descriptor nested too deeply"));
        return nullptr;
    }
    auto descriptor = std::make_shared<KLPSDDescriptor>();
    // Set before reading, because readItem hands psd() on to the nested descriptors it creates.
    descriptor->setPsd(psd);
    if (!descriptor->readStream(stream, depth)) return nullptr;
    return descriptor;
}

// Reads a name, which is dropped, then the class in string or code form, then the counted items.
// The first item that fails ends the read, since the start of the next one is then unknown.
bool KLPSDDescriptor::readStream(KLPSDStream &stream, int depth) {
    stream.readPSDString16();
    uint32_t code = 0;
    const QString classText = stream.readPSDStringOrGetFourByteID(&code);
    if (classText.isNull())
        classId_ = code;
    else
        classIdString_ = classText;
    itemCount_ = stream.readInt32();
    for (uint32_t i = 0; i < itemCount_; ++i)
        if (!readItem(stream, depth)) return false;
    return true;
}

// Consumes the data of an item whose key is itself "enum". Nothing is stored; the reads just bring
// the stream to the next item.
void KLPSDDescriptor::readEnumFromStream(KLPSDStream &stream) {
    const QString text = stream.readPSDString();
    if (text == QStringLiteral("textGridding")) {
        stream.skipLength(56);
        return;
    }
    readIDText(stream);
    readIDText(stream);
    stream.readInt32();
    readIDText(stream);
}

// Reads a key and then its value. Certain keys have a fixed layout and are handled first; the rest
// go by the type code after the key. The key "Opct" with type "UntF", for example, is followed by
// a unit and a double, and the double is stored under "Opct". False means the stream no longer
// stands at a known item.
bool KLPSDDescriptor::readItem(KLPSDStream &stream, int depth) {
    uint32_t code = 0;
    const QString keyText = stream.readPSDStringOrGetFourByteID(&code);
    const bool isCode = keyText.isNull();

    // Four-character keys whose data follows directly.
    if (isCode) {
        switch (code) {
        case KLPSDFourCC("long"):
        case KLPSDFourCC("null"):
            stream.readInt32();
            return true;
        case KLPSDFourCC("tdta"):
            stream.skipLength(stream.readInt32());
            return true;
        case KLPSDFourCC("doub"):
            stream.readDouble64();
            return true;
        case KLPSDFourCC("enum"):
            readEnumFromStream(stream);
            return true;
        case KLPSDFourCC("Objc"):
            return descriptorWithStream(stream, psd(), depth + 1) != nullptr;
        case KLPSDFourCC("Ornt"):
            stream.readInt32();
            readIDText(stream);
            readIDText(stream);
            return true;
        case KLPSDFourCC("Txt "):
            // The type code is stepped over without a check, as for the other keys of known
            // layout. The text is stored under "layerText", so looking it up by its own code finds
            // nothing.
            stream.readInt32();
            attributes_.insert(QStringLiteral("layerText"), stream.readPSDString16());
            return true;
        case KLPSDFourCC("AntA"): {
            const uint32_t type = stream.readInt32();
            if (type == KLPSDFourCC("bool")) {
                // Stored as an unsigned number, not as a bool, like the other one-byte flags of
                // this reader.
                attributes_.insert(QStringLiteral("AntA"), uint(stream.readInt8()));
            } else if (type == KLPSDFourCC("enum")) {
                readIDText(stream);
                readIDText(stream);
            }
            return true;
        }
        default:
            break;
        }
    } else {
        // Keys of text layers.
        if (keyText == QStringLiteral("textGridding")) {
            stream.readInt32();
            stream.readPSDString();
            readIDText(stream);
            return true;
        }
        if (keyText == QStringLiteral("bounds") || keyText == QStringLiteral("boundingBox")) {
            // Steps over the type code; the descriptor that follows is stored whole under the key,
            // and its failure fails this item too.
            stream.readInt32();
            auto nested = descriptorWithStream(stream, psd(), depth + 1);
            if (!nested) return false;
            attributes_.insert(keyText, QVariant::fromValue(nested));
            return true;
        }
        if (keyText == QStringLiteral("warpStyle") || keyText == QStringLiteral("warpRotate")) {
            stream.readInt32();
            readIDText(stream);
            readIDText(stream);
            return true;
        }
        if (keyText == QStringLiteral("warpValue") || keyText == QStringLiteral("warpPerspective") ||
            keyText == QStringLiteral("warpPerspectiveOther")) {
            stream.readInt32();
            stream.readDouble64();
            return true;
        }
        if (keyText == QStringLiteral("EngineData")) {
            stream.readInt32();
            // Two lengths of four bytes precede the data: the type code read above and the byte
            // count read here. The attribute holds the parser object, not the raw bytes.
            const QByteArray data = stream.readDataOfLength(stream.readInt32());
            auto parser = std::make_shared<KLPSDTextEngineParser>();
            parser->parseData(data);
            attributes_.insert(keyText, QVariant::fromValue(parser));
            return true;
        }
    }

    // A zero code or an empty string cannot name an item, so the stream is taken to have lost its
    // place.
    if ((isCode && code == 0) || (!isCode && keyText.isEmpty())) {
        GVLog(QStringLiteral("Unknown type: %1 / '%2'").arg(KLPSDStringForHFSTypeCode(code), keyText));
        return false;
    }
    // Codes keep their trailing spaces as keys, so lookups must use the padded form, such as "Md
    // " or "Clr ".
    const QString key = isCode ? KLPSDStringForHFSTypeCode(code) : keyText;
    const uint32_t type = stream.readInt32();
    switch (type) {
    case KLPSDFourCC("bool"):
        attributes_.insert(key, uint(stream.readInt8()));
        return true;
    case KLPSDFourCC("doub"):
        attributes_.insert(key, stream.readDouble64());
        return true;
    case KLPSDFourCC("long"):
        attributes_.insert(key, stream.readInt32());
        return true;
    case KLPSDFourCC("enum"):
        // The first ID is the enumeration's type and is dropped; the second, the chosen value, is
        // stored as text.
        readIDText(stream);
        attributes_.insert(key, readIDText(stream));
        return true;
    case KLPSDFourCC("UntF"):
        // The unit is dropped and the bare number stored, so a reader of the attribute has to know
        // which unit the key uses.
        stream.readInt32();
        attributes_.insert(key, stream.readDouble64());
        return true;
    case KLPSDFourCC("TEXT"): {
        const qint64 location = stream.location();
        const QString text = stream.readPSDString16();
        if (text.isNull()) {
            GVLog(QStringLiteral("Bad text at %1").arg(location));
            return false;
        }
        attributes_.insert(key, text);
        return true;
    }
    case KLPSDFourCC("Objc"): {
        auto nested = descriptorWithStream(stream, psd(), depth + 1);
        if (!nested) return false;
        attributes_.insert(key, QVariant::fromValue(nested));
        return true;
    }
    case KLPSDFourCC("tdta"):
        stream.skipLength(stream.readInt32());
        return true;
    case KLPSDFourCC("VlLs"): {
        // List elements have no keys: each one is a type code followed by its value. An element of
        // unknown type fails the whole list, because its size cannot be told.
        const uint32_t count = stream.readInt32();
        QVariantList list;
        for (uint32_t i = 0; i < count; ++i)
            if (!readListElement(stream, stream.readInt32(), list, depth)) return false;
        attributes_.insert(key, list);
        return true;
    }
    default:
        // An item carries no overall length, so an unknown type leaves no way to step over it to
        // the next.
        return false;
    }
}

bool KLPSDDescriptor::readListElement(KLPSDStream &stream, uint32_t type, QVariantList &list, int depth) {
    switch (type) {
    // The depth is tested here first because a null result below just drops the element. A refusal
    // for depth has consumed nothing, and the next element would be read from the middle of this
    // one.
    case KLPSDFourCC("Objc"):
        // An element that cannot be read is left out; the list goes on.
        if (depth + 1 >= kMaximumDepth) return false;
        if (auto nested = descriptorWithStream(stream, psd(), depth + 1))
            list.append(QVariant::fromValue(nested));
        return true;
    case KLPSDFourCC("TEXT"): {
        const QString text = stream.readPSDString16();
        if (!text.isNull()) list.append(text);
        return true;
    }
    case KLPSDFourCC("UntF"):
        stream.readInt32();
        list.append(stream.readDouble64());
        return true;
    case KLPSDFourCC("bool"):
        list.append(uint(stream.readInt8()));
        return true;
    case KLPSDFourCC("doub"):
        list.append(stream.readDouble64());
        return true;
    case KLPSDFourCC("enum"):
        readIDText(stream);
        list.append(readIDText(stream));
        return true;
    case KLPSDFourCC("long"):
        list.append(stream.readInt32());
        return true;
    default:
        return false;
    }
}

// Values without a text form, such as nested descriptors and lists, show nothing after the equals
// sign.
QString KLPSDDescriptor::description() const {
    QString text = QStringLiteral("<KLPSDDescriptor: %1>:\n").arg(quintptr(this), 0, 16);
    for (auto it = attributes_.begin(); it != attributes_.end(); ++it)
        text += QStringLiteral("%1 = %2\n").arg(it.key(), it.value().toString());
    return text;
}

// Gives null both for a missing key and for a value that is not a descriptor, so callers need one
// test.
std::shared_ptr<KLPSDDescriptor> KLPSDDescriptor::descriptorForKey(const QString &key) const {
    const QVariant value = attributes_.value(key);
    return value.canConvert<KLPSDDescriptorPtr>() ? value.value<KLPSDDescriptorPtr>() : nullptr;
}

uint32_t KLPSDDescriptor::dropShadowBlendMode() const {
    return KLPSDBlendModeFromDescriptorString(attributes_.value(QStringLiteral("Md  ")).toString());
}

double KLPSDDescriptor::dropShadowAngle() const {
    // The document's angle is used when the effect follows the global light and the document is
    // available. Otherwise the effect's own angle applies, or 0 when it has none.
    if (dropShadowUsesGlobalLight())
        if (auto doc = psd()) return doc->globalLightAngle();
    return doubleValue(QStringLiteral("lagl"), 0);
}

QColor KLPSDDescriptor::dropShadowColor() const {
    auto color = descriptorForKey(QStringLiteral("Clr "));
    // No colour entry gives an invalid QColor, which callers can tell from black with isValid.
    if (!color) return QColor();
    auto channel = [&](const char *key) {
        // Components are stored on a 0 to 255 scale: 127.5 becomes 0.5 and 300 is clamped to 1. A
        // missing component counts as 0.
        return std::clamp(color->doubleValue(QString::fromLatin1(key), 0) / 255.0, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(channel("Rd  ")), float(channel("Grn ")), float(channel("Bl  ")), 1.0f);
}

// The count is in UTF-16 units, not characters, and no terminator is added: "AB" gives 2, 0x0041,
// 0x0042, eight bytes in all, while a character outside the basic plane counts as two.
void KLPSDDescriptor::writePSDDescriptorString(const QString &string, KLPSDStream &stream) {
    stream.writeInt32(uint32_t(string.size()));
    for (QChar unit : string)
        stream.writeInt16(unit.unicode());
}

// Writes the items common to the effects and leaves the descriptor open: the caller must follow
// with exactly additionalItemCount items of its own, or the count in the header will not match.
void KLPSDDescriptor::writeEffectDescriptor(const KLPSDDescriptor &effect, uint32_t classId,
                                            uint32_t additionalItemCount, KLPSDStream &stream) {
    const auto color = effect.descriptorForKey(QStringLiteral("Clr "));
    stream.writeInt32(0);
    stream.writePSDStringOrFourByteID(classId);
    // The shared items are the enabled flag, blend mode, opacity and, when present, colour. With a
    // colour and two additional items the count is 6, without a colour 5.
    stream.writeInt32(additionalItemCount + (color ? 4 : 3));

    stream.writePSDStringOrFourByteID(KLPSDFourCC("enab"));
    stream.writeInt32(KLPSDFourCC("bool"));
    stream.writeInt8(effect.boolValue(QStringLiteral("enab")) ? 1 : 0);

    stream.writePSDStringOrFourByteID(KLPSDFourCC("Md  "));
    stream.writeInt32(KLPSDFourCC("enum"));
    stream.writePSDStringOrFourByteID(KLPSDFourCC("BlnM"));
    const QString mode = effect.attributes().value(QStringLiteral("Md  ")).toString();
    // A stored mode is written in string form, byte length first. Without one, a drop shadow falls
    // back to multiply and other effects to normal.
    if (!mode.isEmpty()) {
        const QByteArray bytes = mode.toUtf8();
        stream.writeInt32(uint32_t(bytes.size()));
        stream.writeData(bytes);
    } else {
        stream.writePSDStringOrFourByteID(classId == KLPSDFourCC("DrSh") ? KLPSDFourCC("Mltp")
                                                                         : KLPSDFourCC("Nrml"));
    }

    if (color) {
        stream.writePSDStringOrFourByteID(KLPSDFourCC("Clr "));
        stream.writeInt32(KLPSDFourCC("Objc"));
        // The nested colour descriptor starts like the outer one: an empty name, its class, then
        // its item count, here the three components.
        stream.writeInt32(0);
        stream.writePSDStringOrFourByteID(KLPSDFourCC("RGBC"));
        stream.writeInt32(3);
        for (const char *key : {"Rd  ", "Grn ", "Bl  "}) {
            // Packs the key's four characters into a code, first character highest. The cast to
            // uint8_t keeps a signed char from spreading its sign bit into the other bytes.
            stream.writePSDStringOrFourByteID((uint32_t(uint8_t(key[0])) << 24) |
                                              (uint32_t(uint8_t(key[1])) << 16) |
                                              (uint32_t(uint8_t(key[2])) << 8) | uint32_t(uint8_t(key[3])));
            stream.writeInt32(KLPSDFourCC("doub"));
            stream.writeDouble64(color->doubleValue(QString::fromLatin1(key), 0));
        }
    }

    stream.writePSDStringOrFourByteID(KLPSDFourCC("Opct"));
    stream.writeInt32(KLPSDFourCC("UntF"));
    // The value goes out unscaled under the percent unit, so the attribute must hold 75 for three
    // quarters, not 0.75. A missing opacity is written as 0.
    stream.writeInt32(KLPSDFourCC("#Prc"));
    stream.writeDouble64(effect.doubleValue(QStringLiteral("Opct"), 0));
}
