// The PSD layer model and the reading of one layer record: bounds, channel list, blend settings, mask
// data, name and the additional information blocks (section dividers, Unicode names, text and
// effects). Rectangles are checked with overflow-safe arithmetic and capped before anything uses them.

#include "psd/KLPSDLayer.h"
#include "foundation/GVLog.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDDescriptor.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDTextEngineParser.h"
#include "psd/KLPSDUtils.h"

#include <cmath>

namespace {

// Fills a layer from a sequential stream: layerWithStream starts readLayerInfo, which hands over
// to readMaskData and readAdditionalInfo, and the latter to readTextBlock for text. Each part must
// leave the stream where its announced length ends, so they finish with a seek rather than rely on
// what was consumed. A false result travels up and makes layerWithStream return null. The other
// methods keep the geometry, where edges are stored from the top of the document while frames
// count from its bottom, and the list of sublayers that makes a layer a group.
ns::Error signatureError(KLPSDStream &stream, uint32_t sig, int line) {
    return ns::Error(KLPSDResourceErrorDomain, 1,
                     QStringLiteral("%1:%2 invalid signature at loc %3 %4")
                         .arg(QStringLiteral("KLPSDLayer"))
                         .arg(line)
                         .arg(stream.location())
                         .arg(KLPSDStringForHFSTypeCode(sig)));
}

bool validSignature(uint32_t sig) {
    return sig == KLPSDFourCC("8BIM") || sig == KLPSDFourCC("MeSa");
}

// The side of a rectangle, or -1 when it overflows or exceeds the cap.
int64_t checkedSide(int32_t low, int32_t high) {
    // Taken in 64 bits because the difference of two 32-bit edges can exceed 32. Reversed edges
    // within the cap return their negative side: 10 and 4 give -6, which the caller rejects like
    // -1.
    const int64_t side = int64_t(high) - int64_t(low);
    if (side > KLPSDLayer::kMaximumSide || side < -KLPSDLayer::kMaximumSide) return -1;
    return side;
}

} // namespace

KLPSDLayer::KLPSDLayer() = default;
KLPSDLayer::~KLPSDLayer() = default;

std::shared_ptr<KLPSDLayer> KLPSDLayer::layerWithStream(KLPSDStream &stream,
                                                        const std::shared_ptr<KLPSD> &psd, ns::Error *error) {
    auto layer = std::make_shared<KLPSDLayer>();
    // The document is set before reading, because the descriptors read along the way are given
    // psd().
    layer->setPsd(psd);
    if (!layer->readLayerInfo(stream, error)) return nullptr;
    return layer;
}

std::shared_ptr<KLPSDLayer> KLPSDLayer::layerWithSize(QSizeF size, const std::shared_ptr<KLPSD> &psd) {
    auto layer = std::make_shared<KLPSDLayer>();
    layer->setPsd(psd);
    // Fractions are cut off, so a width of 100.7 becomes 100, and negative sizes become 0.
    layer->width_ = int32_t(std::clamp(size.width(), 0.0, double(kMaximumSide)));
    layer->height_ = int32_t(std::clamp(size.height(), 0.0, double(kMaximumSide)));
    layer->right_ = layer->width_;
    layer->bottom_ = layer->height_;
    return layer;
}

std::shared_ptr<KLPSDLayer> KLPSDLayer::baseLayer() {
    auto layer = std::make_shared<KLPSDLayer>();
    layer->layerName_ = QStringLiteral("<Internal Base Layer>");
    layer->isGroup_ = true;
    layer->isBase_ = true;
    return layer;
}

// The size is computed in 64 bits and clamped. Reversed edges are kept and give a negative size:
// top 10 and bottom 4 make height -6, which the writing code treats as having no pixels.
void KLPSDLayer::setBounds(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    top_ = top;
    left_ = left;
    bottom_ = bottom;
    right_ = right;
    width_ = int32_t(std::clamp<int64_t>(int64_t(right) - left, INT32_MIN, INT32_MAX));
    height_ = int32_t(std::clamp<int64_t>(int64_t(bottom) - top, INT32_MIN, INT32_MAX));
}

// Flips the vertical axis: in a document 100 high, a layer from top 10 to bottom 30 gets y = 100 -
// 30 = 70. Without a document the height counts as 0.
QRectF KLPSDLayer::frame() const {
    const auto doc = psd();
    const double docHeight = doc ? doc->height() : 0;
    return QRectF(left_, docHeight - bottom_, width_, height_);
}

namespace {
// Clamped before the cast, since converting a double outside the int32 range is undefined in C++.
// Truncation goes towards zero: -2.7 gives -2.
int32_t truncated(double v) {
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}
} // namespace

// The inverse of frame(). Size and edges are truncated separately, so with fractions they can
// differ: left 0.5 and width 1.5 give width_ 1 but edges 0 and 2.
void KLPSDLayer::setFrame(const QRectF &frame) {
    const auto doc = psd();
    const double docHeight = doc ? doc->height() : 0;
    width_ = truncated(frame.width());
    height_ = truncated(frame.height());
    left_ = truncated(frame.left());
    right_ = truncated(frame.left() + frame.width());
    top_ = truncated(docHeight - (frame.top() + frame.height()));
    bottom_ = truncated(docHeight - frame.top());
}

QRectF KLPSDLayer::maskFrame() const {
    const auto doc = psd();
    const double docHeight = doc ? doc->height() : 0;
    return QRectF(maskLeft_, docHeight - maskBottom_, maskWidth_, maskHeight_);
}

// Uses the same flip as setFrame and overwrites the mask size, so it also replaces the one setMask
// took from the image.
void KLPSDLayer::setMaskFrame(const QRectF &frame) {
    const auto doc = psd();
    const double docHeight = doc ? doc->height() : 0;
    maskWidth_ = truncated(frame.width());
    maskHeight_ = truncated(frame.height());
    maskLeft_ = truncated(frame.left());
    maskRight_ = truncated(frame.left() + frame.width());
    maskTop_ = truncated(docHeight - (frame.top() + frame.height()));
    maskBottom_ = truncated(docHeight - frame.top());
}

// Takes over the size but not the position, which comes from setMaskFrame. Clearing the mask
// leaves the old size in place, so code must test mask_ as well, as hasMaskChannel does.
void KLPSDLayer::setMask(const cg::ImageRef &mask) {
    mask_ = mask;
    if (mask) {
        maskWidth_ = int32_t(mask->width());
        maskHeight_ = int32_t(mask->height());
    }
}

std::vector<std::shared_ptr<GVPSDLayerRecord>> KLPSDLayer::sublayerRecords() const {
    return {layers_.begin(), layers_.end()};
}

// A record of another class is ignored silently, since layers_ holds KLPSDLayer objects that can
// write themselves.
void KLPSDLayer::addLayerToGroup(const std::shared_ptr<GVPSDLayerRecord> &layer) {
    if (auto record = std::dynamic_pointer_cast<KLPSDLayer>(layer)) layers_.push_back(record);
}

// Counts file records rather than objects: a group takes two, its own and its end marker. A group
// with two plain layers counts 4. The layer it is called on is not included.
long KLPSDLayer::countOfSubLayers() const {
    long count = 0;
    for (const auto &layer : layers_)
        count += layer->isGroup() ? 2 + layer->countOfSubLayers() : 1;
    return count;
}

bool KLPSDLayer::readLayerInfo(KLPSDStream &stream, ns::Error *error) {
    const int32_t top = stream.readSInt32();
    const int32_t left = stream.readSInt32();
    const int32_t bottom = stream.readSInt32();
    const int32_t right = stream.readSInt32();
    setBounds(top, left, bottom, right);
    channels_ = stream.readInt16();
    // Checked before the loop, which uses the count to index the channel tables.
    if (channels_ > kMaximumChannels) {
        GVLog(QStringLiteral("PSD layer with %1 channels").arg(channels_));
        return false;
    }
    for (int i = 0; i < channels_; ++i) {
        channelIds_[size_t(i)] = int16_t(stream.readInt16());
        channelLengths_[size_t(i)] = stream.readInt32();
    }
    const uint32_t sig = stream.readInt32();
    if (!validSignature(sig)) {
        if (error) *error = signatureError(stream, sig, __LINE__);
        return false;
    }
    blendMode_ = stream.readInt32();
    opacity_ = stream.readInt8();
    stream.readInt8();
    const uint8_t flags = stream.readInt8();
    transparencyProtected_ = flags & 1;
    // The bit means hidden, so its sense is turned round.
    visible_ = !(flags & 2);
    stream.readInt8();
    const qint64 extraLength = stream.readInt32();
    // Without extra data there is no mask or name to read, and the record is complete.
    if (extraLength == 0) return true;
    const qint64 extraStart = stream.location();
    const qint64 extraEnd = extraStart + extraLength;
    if (!stream.hasLengthToRead(extraLength)) stream.skipLength(extraLength);
    if (!readMaskData(stream)) return false;
    const qint64 blendingRanges = stream.readInt32();
    stream.skipLength(blendingRanges);
    const uint8_t nameLength = stream.readInt8();
    // The length byte and the name together fill a multiple of four: for 5 characters, 5 | 3 = 7
    // bytes follow, 8 in all. An empty name still has 3 bytes of padding.
    const char *name = reinterpret_cast<const char *>(stream.readBytesInPlace(nameLength | 3));
    layerName_ = KLPSDStream::macRomanString(name, nameLength);
    // Mask data, blending ranges and name must have stayed inside the extra data before the blocks
    // after them are looked for.
    if (stream.location() > extraEnd) return false;
    if (!readAdditionalInfo(stream, extraEnd, (extraLength & 1) == 0, error)) return false;
    // The block loop may stop short of the end, and the next record starts exactly here.
    stream.seekToLocation(extraEnd);
    return true;
}

// Leaves the mask fields untouched when the length is 0.
bool KLPSDLayer::readMaskData(KLPSDStream &stream) {
    const qint64 length = stream.readInt32();
    if (length == 0) return true;
    const qint64 start = stream.location();
    if (!stream.hasLengthToRead(length)) stream.skipLength(length);
    maskTop_ = stream.readSInt32();
    maskLeft_ = stream.readSInt32();
    maskBottom_ = stream.readSInt32();
    maskRight_ = stream.readSInt32();
    maskColor_ = stream.readInt8();
    // Bit 1 of the flags: the mask is disabled.
    maskDisabled_ = stream.readInt8() & 2;
    // 18 bytes have been read by now: four sides, colour and flags. The skips complete the known
    // forms: 18 + 2 = 20, 18 + 10 = 28 and 18 + 1 + 1 + 16 = 36.
    if (length == 20) {
        stream.skipLength(2);
    } else if (length == 28) {
        stream.skipLength(10);
    } else if (length >= 36) {
        // The real flags and colour belong to the pixel mask when a vector mask comes first.
        maskDisabled_ = stream.readInt8() & 2;
        maskColor_ = stream.readInt8();
        stream.skipLength(16);
        if (length != 36)
            GVLog(QStringLiteral("Warning, got an unexpected mask info length: %1").arg(length));
    } else {
        GVLog(QStringLiteral("Warning, got an unexpected mask info length: %1").arg(length));
    }
    stream.seekToLocation(start + length);
    const int64_t w = checkedSide(maskLeft_, maskRight_), h = checkedSide(maskTop_, maskBottom_);
    maskWidth_ = int32_t(std::max<int64_t>(w, 0));
    maskHeight_ = int32_t(std::max<int64_t>(h, 0));
    // One unusable side discards the other as well, so hasMaskChannel reports no mask.
    if (w < 0 || h < 0) maskWidth_ = maskHeight_ = 0;
    return true;
}

bool KLPSDLayer::readAdditionalInfo(KLPSDStream &stream, qint64 end, bool evenLength, ns::Error *error) {
    while (stream.location() < end) {
        // Signature, key and length take 12 bytes; a shorter remainder cannot hold a block and is
        // left to the caller's seek.
        if (end - stream.location() < 12) break;
        const uint32_t sig = stream.readInt32();
        if (!validSignature(sig)) {
            if (error) *error = signatureError(stream, sig, __LINE__);
            return false;
        }
        const uint32_t key = stream.readInt32();
        qint64 length = stream.readInt32();
        if (evenLength) length &= ~qint64(1);
        const qint64 blockStart = stream.location();
        const qint64 blockEnd = blockStart + length;
        if (blockEnd > end) return false;
        if (key == KLPSDFourCC("lsct")) {
            if (length < 4) return false;
            const uint32_t type = stream.readInt32();
            // The longer form carries a blend key, which replaces the one read from the layer
            // record.
            if (length >= 12) {
                const uint32_t keySig = stream.readInt32();
                if (!validSignature(keySig)) {
                    if (error) *error = signatureError(stream, keySig, __LINE__);
                    return false;
                }
                blendMode_ = stream.readInt32();
            }
            // Types 1 and 2 both mark a group's own record and type 3 its end; type 0 leaves
            // dividerType_ as it was.
            if (type == 1 || type == 2) {
                dividerType_ = 1;
            } else if (type == 3) {
                dividerType_ = 2;
            } else if (type != 0) {
                if (error)
                    *error = ns::Error(KLPSDResourceErrorDomain, 1,
                                       QStringLiteral("Unexpected section divider type %1").arg(type));
                return false;
            }
        } else if (key == KLPSDFourCC("lyid")) {
            if (length >= 4) layerId_ = stream.readInt32();
        } else if (key == KLPSDFourCC("luni")) {
            if (length >= 4) {
                const qint64 count = stream.readInt32();
                // Tested before memory is reserved, so a damaged count cannot ask for a huge
                // string. Three units need 4 + 6 = 10 bytes.
                if (count < 0 || 4 + 2 * count > length) return false;
                QString name;
                name.reserve(qsizetype(count));
                for (qint64 i = 0; i < count; ++i)
                    name.append(QChar(stream.readInt16()));
                // Some writers end the name with a zero unit.
                while (name.endsWith(QChar(0)))
                    name.chop(1);
                // Replaces the Mac Roman name read earlier from the record.
                layerName_ = name;
            }
        } else if (key == KLPSDFourCC("TySh") || key == KLPSDFourCC("lfx2")) {
            // Descriptors are read from the block's own bytes: a damaged one cannot reach the next block.
            auto block = KLPSDStream::PSDStreamForReadingData(stream.readDataOfLength(length));
            try {
                if (key == KLPSDFourCC("TySh")) {
                    // A text block that is refused rejects the whole layer, while one that runs
                    // out of data is caught below and merely logged.
                    if (!readTextBlock(*block)) return false;
                } else if (length >= 8) {
                    block->readInt32();
                    block->readInt32();
                    if (auto effects = KLPSDDescriptor::descriptorWithStream(*block, psd()))
                        layerEffects_ = effects;
                }
            } catch (const KLPSDStreamOverrun &) {
                GVLog(QStringLiteral("Could not read the descriptor of the layer '%1'").arg(layerName_));
            }
        }
        // Every block ends where its length says, whatever its reader consumed (a failing descriptor
        // costs only its own block).
        if (stream.location() > blockEnd) return false;
        stream.seekToLocation(blockEnd);
    }
    return true;
}

// Gives an empty map when the layer has no text descriptor or its "EngineData" entry holds no
// parser.
QVariantMap KLPSDLayer::textEngineProperties() const {
    if (!textDescriptor_) return {};
    const QVariant engine = textDescriptor_->attributes().value(QStringLiteral("EngineData"));
    const auto parser = engine.value<KLPSDTextEngineParserPtr>();
    return parser ? parser->parsedProperties() : QVariantMap();
}

bool KLPSDLayer::readTextBlock(KLPSDStream &block) {
    const uint16_t version = block.readInt16();
    if (version != 1) {
        GVLog(QStringLiteral("Can't read the text data, we don't understand version %1!").arg(version));
        return false;
    }
    // Six values of 8 bytes each, 48 in all, stand between the version and the next field and are
    // not kept.
    block.skipLength(6 * 8);
    if (block.readInt16() != 50) {
        GVLog(QStringLiteral("Can't read the text data!"));
        return false;
    }
    block.readInt32();
    // Set before the descriptor is read: if that read overruns, the layer still counts as text,
    // though without a new descriptor.
    isText_ = true;
    textDescriptor_ = KLPSDDescriptor::descriptorWithStream(block, psd());
    // A second descriptor may follow after 2 + 4 bytes. It is parsed but its result is dropped,
    // and an overrun in it does not affect textDescriptor_, which is already stored.
    if (textDescriptor_ && block.hasLengthToRead(6)) {
        block.readInt16();
        block.readInt32();
        KLPSDDescriptor::descriptorWithStream(block, psd());
    }
    return true;
}
