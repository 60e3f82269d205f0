// Reading of a PSD document's outer structure: header, colour mode data, image resources, the framing
// of the layer-and-mask section with its document-level blocks, and the composite. Every length is
// checked against the bytes present before it is used; a stream overrun anywhere fails the read.

#include "psd/KLPSD.h"
#include "foundation/GVLog.h"
#include "ns/UserDefaults.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>
#include <atomic>
#include <cstdio>
#include <exception>

namespace {

// Turns the bytes of a PSD file into a KLPSD in one forward pass over a stream. readData runs the
// stages in file order: header and resources, then the layer section (or a skip over it), then the
// merged composite. Each stage leaves the stream where the next one begins, so their order cannot
// change. The header stage also settles depth, colour mode and colour spaces before layer pixels
// are decoded. Layer records become a tree under an invisible root, and a file without layers gets
// its composite as the single layer. Failures come back as false, with the stream's overrun
// exceptions converted in readData.
std::atomic<bool> debugFlag{false};

// The names end in a separator because the caller appends the number: an indexed file is reported
// as "Indexed / 2". A mode without a name yields an empty string, so mode 7 is reported as plain
// "7".
QString colorModeName(uint16_t mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("Grayscale / ");
    case 2:
        return QStringLiteral("Indexed / ");
    case 4:
        return QStringLiteral("CMYK / ");
    case 9:
        return QStringLiteral("LAB / ");
    default:
        return QString();
    }
}

ns::Error psdError(const QString &domain, long long code, const QString &text) {
    return ns::Error(domain, code, text);
}

} // namespace

void KLPSDDebug(const QString &message) {
    if (!debugFlag.load()) return;
    std::fprintf(stdout, "%s\n", message.toUtf8().constData());
}

void KLPSDSetDebug(bool flag) {
    debugFlag.store(flag);
}

bool KLPSDDebugEnabled() {
    return debugFlag.load();
}

// The root group exists from construction, but it cannot be linked to the document here:
// shared_from_this needs an owning shared_ptr, which create() has once make_shared returns.
KLPSD::KLPSD() : baseLayerGroup_(KLPSDLayer::baseLayer()) {
    // The flag is shared by the whole process. One that is already on is kept; otherwise the user
    // default is consulted again for each new document.
    if (!debugFlag.load())
        debugFlag.store(ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KLPSDDebug")));
}

KLPSD::~KLPSD() = default;

// Documents to be read must come from here or be owned by a shared_ptr in some other way, because
// the layer and composite readers call shared_from_this, which throws on an unowned object.
std::shared_ptr<KLPSD> KLPSD::create() {
    auto psd = std::make_shared<KLPSD>();
    psd->baseLayerGroup_->setPsd(psd);
    return psd;
}

// The layers decode on several threads at once and each asks for these spaces: the first one made
// is kept under the lock, so that no thread replaces (and frees) a space another one is converting with.
cg::ColorSpaceRef KLPSD::colorSpace() {
    std::lock_guard lock(spacesMutex_);
    if (!colorSpace_) colorSpace_ = cg::ColorSpace::genericRGB();
    return colorSpace_;
}

cg::ColorSpaceRef KLPSD::sourceCMYKColorSpace() {
    std::lock_guard lock(spacesMutex_);
    if (!sourceCMYKColorSpace_) sourceCMYKColorSpace_ = cg::ColorSpace::deviceCMYK();
    return sourceCMYKColorSpace_;
}

cg::ColorSpaceRef KLPSD::sourceGrayscaleColorSpace() {
    std::lock_guard lock(spacesMutex_);
    if (!sourceGrayscaleColorSpace_)
        sourceGrayscaleColorSpace_ = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray);
    return sourceGrayscaleColorSpace_;
}

std::shared_ptr<GVPSDLayerRecord> KLPSD::layerRecordWithSize(QSizeF size) {
    return KLPSDLayer::layerWithSize(size, shared_from_this());
}

std::shared_ptr<GVPSDLayerRecord> KLPSD::baseLayerGroupRecord() {
    return baseLayerGroup_;
}

// The file's profile decides the spaces: an RGB profile is the document's space, a CMYK or grey one
// the space of the pixel data of that kind.
void KLPSD::loadColorSpaceFromProfile() {
    // Assigns the spaces without taking the lock, so it has to run before the layer tasks start.
    // The accessors create a default just for an empty field, so a space set here takes precedence
    // over the default.
    if (iccProfile_.isEmpty()) return;
    const cg::ColorSpaceRef space = cg::ColorSpace::createWithICCData(iccProfile_);
    // An unreadable profile does not fail the read; the document goes on with the default spaces.
    if (!space) {
        GVLog(QStringLiteral("Could not read colorspace from the file's profile"));
        return;
    }
    switch (space->model()) {
    case cg::ColorSpaceModel::RGB:
        // A profile that cannot be an output space is passed over, and colorSpace() then supplies
        // generic RGB if the field is still empty.
        if (space->supportsOutput()) colorSpace_ = space;
        break;
    case cg::ColorSpaceModel::CMYK:
        sourceCMYKColorSpace_ = space;
        break;
    case cg::ColorSpaceModel::Monochrome:
        sourceGrayscaleColorSpace_ = space;
        break;
    default:
        break;
    }
}

std::shared_ptr<KLPSD> KLPSD::imageWithContentsOfURL(const QString &path, ns::Error *error,
                                                     bool printDebugInfo) {
    // The flag is overwritten, not merged with its earlier state: a call without printDebugInfo
    // switches off debugging turned on before, unless the user default asks for it.
    KLPSDSetDebug(printDebugInfo ||
                  ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KLPSDDebug")));
    if (!QFileInfo::exists(path)) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GVLog(QStringLiteral("err: '%1'").arg(file.errorString()));
        return nullptr;
    }
    return imageWithData(file.readAll(), error);
}

std::shared_ptr<KLPSD> KLPSD::imageWithData(const QByteArray &data, ns::Error *error) {
    auto psd = create();
    if (!psd->readData(data, error)) return nullptr;
    return psd;
}

cg::ImageRef KLPSD::compositeImageWithData(const QByteArray &data, ns::Error *error) {
    auto psd = create();
    if (!psd->readData(data, error, false) || !psd->compositeLayer_) return nullptr;
    return psd->compositeLayer_->image();
}

// Runs the stages on one stream. With layers set to false the layer section is stepped over by its
// length without being parsed, so damage inside it does not stop the composite from being read.
bool KLPSD::readData(const QByteArray &data, ns::Error *error, bool layers) {
    auto stream = KLPSDStream::PSDStreamForReadingData(data);
    try {
        if (!readHeaderAndResources(*stream, error)) return false;
        if (layers) {
            if (!readLayerAndMaskInfo(*stream, error)) return false;
        } else {
            const qint64 length = stream->readInt32();
            stream->skipLength(length);
        }
        return readComposite(*stream, error);
    } catch (const KLPSDStreamOverrun &overrun) {
        // Exceptions that readLayersFromStream rethrows from its decoding tasks arrive here too.
        // Exceptions other than an overrun or a failed allocation pass through to the caller.
        GVLog(QStringLiteral("PSD read failed: %1").arg(QString::fromStdString(overrun.what())));
        return false;
    } catch (const std::bad_alloc &) {
        GVLog(QStringLiteral("PSD read failed: out of memory"));
        return false;
    }
}

bool KLPSD::readHeaderAndResources(KLPSDStream &stream, ns::Error *error) {
    // Checked up front so that an empty or tiny file gets an error of its own instead of ending as
    // a stream overrun, which sets none.
    if (!stream.hasLengthToRead(4)) {
        if (error) *error = psdError(KLPSDErrorDomain, 1, QStringLiteral("Empty PSD file"));
        return false;
    }
    const uint32_t signature = stream.readInt32();
    if (signature != KLPSDFourCC("8BPS")) {
        if (error)
            *error = psdError(KLPSDErrorDomain, 1,
                              QStringLiteral("%1:%2 invalid start signature '%3'")
                                  .arg(QStringLiteral("KLPSD"))
                                  .arg(__LINE__)
                                  .arg(KLPSDStringForHFSTypeCode(signature)));
        return false;
    }
    version_ = stream.readInt16();
    // Version 2, the large document format, stores some lengths in eight bytes, so the four-byte
    // reads below would lose their place in it.
    if (version_ != 1) {
        GVLog(QStringLiteral("Unsupported PSD version %1").arg(version_));
        return false;
    }
    stream.skipLength(6);
    channels_ = stream.readInt16();
    // The file stores height before width; swapping these two reads would transpose the document.
    height_ = stream.readInt32();
    width_ = stream.readInt32();
    depth_ = stream.readInt16();
    colorMode_ = stream.readInt16();
    KLPSDDebug(QStringLiteral("channels: %1").arg(channels_));
    KLPSDDebug(QStringLiteral("depth: %1").arg(depth_));
    KLPSDDebug(QStringLiteral("colorMode: %1").arg(colorMode_));
    KLPSDDebug(QStringLiteral("width: %1").arg(width_));
    KLPSDDebug(QStringLiteral("height: %1").arg(height_));
    KLPSDDebug(QStringLiteral("version: %1").arg(version_));
    // The mode first: an indexed or bitmap file has one channel, and its refusal must name its mode.
    const bool supported = (colorMode_ == 1 && depth_ == 8) ||
                           (colorMode_ == 3 && (depth_ == 8 || depth_ == 16)) ||
                           (colorMode_ == 4 && depth_ == 8);
    if (!supported) {
        if (error)
            *error = psdError(KLPSDErrorDomain, 1,
                              QStringLiteral("Unsupported color mode (%1%2)")
                                  .arg(colorModeName(colorMode_))
                                  .arg(colorMode_));
        return false;
    }
    // The colour channels the mode needs at least. CMYK passes this test with three and is held to
    // four further down.
    const uint16_t minimumChannels = colorMode_ == 1 ? 1 : 3;
    // Channels beyond the colour ones are accepted up to ten in total. A side of 30000 is accepted
    // and 30001 refused, which bounds the pixel buffers sized from these values.
    if (channels_ < minimumChannels || channels_ > 10 || height_ < 1 || height_ > kMaximumDimension ||
        width_ < 1 || width_ > kMaximumDimension) {
        if (error)
            *error =
                psdError(KLPSDErrorDomain, 1, QStringLiteral("Unsupported PSD dimensions or channel count."));
        return false;
    }
    if (colorMode_ == 4 && channels_ < 4) {
        if (error)
            *error =
                psdError(KLPSDErrorDomain, 1, QStringLiteral("Unsupported PSD dimensions or channel count."));
        return false;
    }

    // The block is read whatever the mode, since the resource section starts right after it. A
    // length of zero leaves the data empty.
    colormapData_ = stream.readDataOfLength(stream.readInt32());

    // Lengths are held in 64 bits so that adding a large 32-bit length to a location cannot wrap
    // round and slip past the end checks.
    const qint64 resourcesLength = stream.readInt32();
    const qint64 resourcesEnd = stream.location() + resourcesLength;
    if (!stream.hasLengthToRead(resourcesLength)) return false;
    while (stream.location() < resourcesEnd) {
        const uint32_t sig = stream.readInt32();
        if (sig != KLPSDFourCC("8BIM") && sig != KLPSDFourCC("MeSa")) {
            if (error)
                *error = psdError(KLPSDResourceErrorDomain, 1,
                                  QStringLiteral("%1:%2 invalid signature at loc %3 %4")
                                      .arg(QStringLiteral("KLPSD"))
                                      .arg(__LINE__)
                                      .arg(stream.location())
                                      .arg(KLPSDStringForHFSTypeCode(sig)));
            return false;
        }
        const uint16_t id = stream.readInt16();
        // The resource's name is not kept, but it has to be read to reach the size that follows
        // it.
        stream.readPascalString();
        const qint64 size = stream.readInt32();
        // Resource data is padded to an even length: a size of 5 occupies 6 bytes, a size of 8
        // stays 8.
        const qint64 padded = size + (size & 1);
        if (stream.location() + padded > resourcesEnd) return false;
        switch (id) {
        case 1005: {
            const QByteArray data = stream.readDataOfLength(padded);
            if (data.size() == 16) {
                const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
                const int32_t h =
                    int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
                // The first four bytes are a big-endian 16.16 fixed-point resolution: 0x00480000
                // is 4718592, and divided by 65536 gives 72. Zero or a negative value keeps the
                // previous dpi.
                if (h > 0) dpi_ = float(h / 65536.0);
            }
            break;
        }
        case 1037: {
            const qint64 start = stream.location();
            if (size >= 4) globalLightAngle_ = stream.readSInt32();
            // Seeking from the remembered start lands on the next resource whether the angle was
            // read or not, and whatever the block's size.
            stream.seekToLocation(start + padded);
            break;
        }
        case 1039:
            // The padding byte is cut off so that the stored profile has exactly its declared
            // size.
            iccProfile_ = stream.readDataOfLength(padded).left(size);
            break;
        case 1050:
            slices_ = stream.readDataOfLength(padded);
            break;
        default:
            stream.skipLength(padded);
            break;
        }
    }
    stream.seekToLocation(resourcesEnd);
    loadColorSpaceFromProfile();
    return true;
}

bool KLPSD::readLayerAndMaskInfo(KLPSDStream &stream, ns::Error *error) {
    const qint64 length = stream.readInt32();
    if (!stream.hasLengthToRead(length)) return false;
    // An empty section means a file without layers, which is valid; readComposite then puts the
    // composite into the tree.
    if (length == 0) return true;
    const qint64 start = stream.location();
    const qint64 end = start + length;
    qint64 infoLength = stream.readInt32();
    // An odd length is rounded up to the padded one, 101 to 102. The 4 added in the checks below
    // is the length field itself, which the length does not count.
    infoLength += infoLength & 1;
    if (start + 4 + infoLength > end) return false;
    // Zero is allowed here: a 16-bit document can carry its layers in the Lr16 block handled
    // below.
    if (infoLength > 0 && !readLayersFromStream(stream, error)) return false;
    // The layer reader works from the counts and lengths inside the records, so the place where it
    // stopped is compared with the declared end. Bytes it left unread are skipped by the seek.
    if (stream.location() > start + 4 + infoLength) return false;
    stream.seekToLocation(start + 4 + infoLength);
    if (end - stream.location() >= 4) {
        const qint64 globalMask = stream.readInt32();
        if (stream.location() + globalMask > end) return false;
        stream.skipLength(globalMask);
    }
    // A block header takes 12 bytes: signature, key and length, four each. A shorter remainder
    // cannot hold a block and is passed over by the final seek.
    while (end - stream.location() >= 12) {
        const uint32_t sig = stream.readInt32();
        if (sig != KLPSDFourCC("8BIM") && sig != KLPSDFourCC("8B64")) return false;
        const uint32_t key = stream.readInt32();
        const qint64 n = stream.readInt32();
        const qint64 dataStart = stream.location();
        if (dataStart + n > end) return false;
        // The block has the same layout as the ordinary layer data, starting with a two-byte
        // count, hence the minimum of 2. Its layers replace the tree built so far.
        if (key == KLPSDFourCC("Lr16") && depth_ == 16 && n >= 2) {
            if (!readLayersFromStream(stream, error)) return false;
            if (stream.location() > dataStart + n) return false;
        }
        qint64 next = dataStart + n;
        // Rounds the position up to a multiple of four: 1001 becomes 1004, 1004 stays. The last
        // block's rounding may go past the section, so the seek is capped at its end.
        next = (next + 3) & ~qint64(3);
        stream.seekToLocation(std::min(next, end));
    }
    stream.seekToLocation(end);
    return true;
}

bool KLPSD::readLayersFromStream(KLPSDStream &stream, ns::Error *error) {
    // The count is stored signed and its magnitude is the number of layers: 0xFFFD is -3, meaning
    // three layers. Widening to int first lets -32768 be negated without overflow.
    const int count = std::abs(int(int16_t(stream.readInt16())));
    KLPSDDebug(QStringLiteral("layer count: %1").arg(count));
    std::vector<std::shared_ptr<KLPSDLayer>> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The records must be read one after another before any pixels, because the channel data
        // follows the last record and its lengths are stored in the records.
        auto layer = KLPSDLayer::layerWithStream(stream, shared_from_this(), error);
        if (!layer) return false;
        records.push_back(layer);
    }
    // Each layer's channel data is one stretch of its channels' lengths, the stretches following each
    // other in record order. They are cut out first, then decoded on all cores, one layer per task;
    // the first failing layer in file order decides the outcome, as in a read one layer after another.
    struct Decoding {
        std::shared_ptr<KLPSDLayer> layer;
        std::unique_ptr<KLPSDStream> stream;
        bool read = false;
        ns::Error error;
        std::exception_ptr exception;
    };
    // Sized once, before the tasks start. Each task writes to its own element, so the results need
    // no lock.
    std::vector<Decoding> decodings(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const qint64 length = records[i]->channelDataLength();
        if (!stream.hasLengthToRead(length)) {
            GVLog(QStringLiteral("Could not read the pixels of the PSD layer '%1'")
                      .arg(records[i]->layerName()));
            if (error)
                *error = ns::Error(KLPSDChannelErrorDomain, 3,
                                   QStringLiteral("Invalid or unsupported PSD channel data."));
            return false;
        }
        const char *bytes = reinterpret_cast<const char *>(stream.readBytesInPlace(length));
        decodings[i].layer = records[i];
        // fromRawData does not copy, so the task streams point into the bytes of the main stream.
        // Those must stay alive until decoding ends, which holds because blockingMap returns after
        // the last task.
        decodings[i].stream = KLPSDStream::PSDStreamForReadingData(QByteArray::fromRawData(bytes, length));
    }
    QtConcurrent::blockingMap(decodings, [](Decoding &decoding) {
        try {
            decoding.read =
                decoding.layer->readImageDataFromStream(*decoding.stream, nullptr, true, &decoding.error);
        } catch (...) {
            // Caught in the task and rethrown on the calling thread with its type intact, so that
            // readData can still recognise an overrun. Qt would otherwise replace a foreign
            // exception with its own type.
            decoding.exception = std::current_exception();
        }
    });
    for (const Decoding &decoding : decodings) {
        if (decoding.exception) std::rethrow_exception(decoding.exception);
        if (!decoding.read) {
            GVLog(QStringLiteral("Could not read the pixels of the PSD layer '%1'")
                      .arg(decoding.layer->layerName()));
            if (error) *error = decoding.error;
            return false;
        }
    }
    // The tree is built apart and replaces baseLayerGroup_ at the very end, so a failed read
    // leaves the previous root in place.
    auto root = KLPSDLayer::baseLayer();
    root->setPsd(shared_from_this());
    std::shared_ptr<KLPSDLayer> current = root;
    // Walked backwards so that a group's record comes before its contents and its end marker after
    // them. Records in file order end marker, A, B, group, C are visited as C, group, B, A, end
    // marker, giving a root with C and a group holding B and A.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const auto &layer = *it;
        switch (layer->dividerType()) {
        case 1:
            layer->setIsGroup(true);
            current->addLayer(layer);
            layer->setParent(current);
            current = layer;
            break;
        case 2:
            // An end marker with no group open would close the root: the later layers would be lost.
            if (current == root) {
                GVLog(QStringLiteral("Ignoring a PSD group end without a group start"));
                break;
            }
            current = current->parent();
            if (!current) current = root;
            break;
        default:
            current->addLayer(layer);
            layer->setParent(current);
            break;
        }
    }
    baseLayerGroup_ = root;
    return true;
}

bool KLPSD::readComposite(KLPSDStream &stream, ns::Error *error) {
    auto composite = KLPSDLayer::layerWithSize(QSizeF(width_, height_), shared_from_this());
    composite->channels_ = channels_;
    // The channel count has to be set before the channel ids are prepared, and both before the
    // pixels are read.
    composite->setupChannelIdsForCompositeRead();
    const uint16_t encoding = stream.readInt16();
    if (!composite->readCompositeImageDataFromStream(stream, encoding, error)) return false;
    // Without layers the composite doubles as the single layer: the tree and compositeLayer_ then
    // share one object, so a change to one shows in the other.
    if (baseLayerGroup_->layers().empty()) {
        composite->setLayerName(QStringLiteral("Background"));
        composite->setIsComposite(false);
        baseLayerGroup_->addLayer(composite);
        composite->setParent(baseLayerGroup_);
    }
    compositeLayer_ = composite;
    return true;
}

// Turns the process-wide debug flag on and leaves it on after returning.
void KLPSD::printDebugInfoForFileAtURL(const QString &path) {
    ns::Error error;
    auto psd = imageWithContentsOfURL(path, &error, true);
    if (!psd) {
        GVLog(QStringLiteral("Not a valid PSD!"));
        GVLog(QStringLiteral("err: %1").arg(error.localizedDescription()));
        return;
    }
    GVLog(QStringLiteral("first group layer count: %1").arg(psd->baseLayerGroup()->layers().size()));
}
