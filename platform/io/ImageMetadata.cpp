/*
 * Carries metadata between property maps and Exiv2's EXIF, IPTC and XMP containers. Reading takes
 * either a bare EXIF block or a whole file, and the EXIF groups fill only gaps, so values a
 * decoder has already set stand. Writing parses the finished file, merges the properties into what
 * it holds and serialises it again in memory. Exiv2 throws on trouble: read gives up quietly,
 * write turns the exception into an error, and the helpers for single entries drop just that
 * entry. Both start by initialising the library.
 */
#include "io/ImageMetadata.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <mutex>

namespace io {

namespace {

void initialise() {
    // Setting up the XMP parser is not thread-safe, so concurrent first calls wait here until one
    // of them has done it. Muting the log keeps Exiv2's warnings off the error stream.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// The IFD0 entries that make up the {TIFF} group.
const char *const kTIFFTags[] = {"Make",        "Model",       "Software",         "DateTime",
                                 "Artist",      "Copyright",   "ImageDescription", "Orientation",
                                 "XResolution", "YResolution", "ResolutionUnit",   "HostComputer"};

// IPTC datasets and their names in the {IPTC} group; the repeatable ones are lists.
struct IPTCName {
    // Exiv2's name of the dataset: compared with tagName when reading, appended to
    // "Iptc.Application2." when writing.
    const char *dataset;
    const char *key;
    // Matters only for reading, where it makes repeated datasets collect in a list; writing
    // accepts a list for any dataset.
    bool list;
};
const IPTCName kIPTCNames[] = {
    {"Byline", "Byline", true},
    {"BylineTitle", "BylineTitle", true},
    {"Keywords", "Keywords", true},
    {"SuppCategory", "SupplementalCategory", true},
    {"Copyright", "CopyrightNotice", false},
    {"Caption", "Caption/Abstract", false},
    {"ObjectName", "ObjectName", false},
    {"Headline", "Headline", false},
    {"City", "City", false},
    {"SubLocation", "SubLocation", false},
    {"ProvinceState", "Province/State", false},
    {"CountryName", "Country/PrimaryLocationName", false},
    {"CountryCode", "Country/PrimaryLocationCode", false},
    {"Credit", "Credit", false},
    {"Source", "Source", false},
    {"Writer", "Writer/Editor", false},
    {"DateCreated", "DateCreated", false},
    {"TimeCreated", "TimeCreated", false},
    {"SpecialInstructions", "SpecialInstructions", false},
    {"TransmissionReference", "OriginalTransmissionReference", false},
};

// Maps an Exiv2 value to a plain variant: text is trimmed, a single number becomes a scalar,
// several become a list. Types not handled give an invalid variant, which insertMissing then
// drops.
QVariant valueOf(const Exiv2::Metadatum &d) {
    const long count = long(d.count());
    switch (d.typeId()) {
    case Exiv2::asciiString:
    case Exiv2::string:
    case Exiv2::comment:
        return QString::fromStdString(d.toString()).trimmed();
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
        if (count == 1) return double(d.toFloat(0));
        QVariantList list;
        // Bounds the list, whatever count the file claims: an entry with 1000 values yields its
        // first 64.
        for (long i = 0; i < count && i < 64; ++i)
            list << double(d.toFloat(i));
        return list;
    }
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong: {
        if (count == 1) return qlonglong(d.toLong(0));
        QVariantList list;
        for (long i = 0; i < count && i < 64; ++i)
            list << qlonglong(d.toLong(i));
        return list;
    }
    default:
        return {};
    }
}

// The first value for a key wins, and an invalid one does not create the key.
void insertMissing(QVariantMap &map, const QString &key, const QVariant &value) {
    if (value.isValid() && !map.contains(key)) map.insert(key, value);
}

// Starts from the groups already in the map, adds to these copies and puts back the ones that are
// not empty, so no empty group appears. Orientation and resolution are also lifted to the top
// level.
void readExif(const Exiv2::ExifData &exif, QVariantMap &properties) {
    QVariantMap tiff = properties.value(kPropertyTIFFDictionary).toMap();
    QVariantMap exifGroup = properties.value(kPropertyExifDictionary).toMap();
    QVariantMap gps = properties.value(kPropertyGPSDictionary).toMap();
    for (const Exiv2::Exifdatum &d : exif) {
        const std::string group = d.groupName();
        const QString name = QString::fromStdString(d.tagName());
        if (group == "Image") {
            // IFD0 entries outside the table are passed over.
            for (const char *t : kTIFFTags)
                if (name == QLatin1String(t)) insertMissing(tiff, name, valueOf(d));
        } else if (group == "Photo") {
            // Entries of undefined type are raw bytes with no plain value. UserComment has that
            // type too but holds text, so it is let through and read with toString, since valueOf
            // would return nothing for it.
            if (d.typeId() == Exiv2::undefined && name != QLatin1String("UserComment")) continue;
            insertMissing(exifGroup, name,
                          name == QLatin1String("UserComment")
                              ? QVariant(QString::fromStdString(d.toString()))
                              : valueOf(d));
        } else if (group == "GPSInfo") {
            // Group keys go without the prefix, GPSLatitude becoming Latitude; writeExif puts it
            // back.
            const QString key = name.startsWith(QLatin1String("GPS")) ? name.mid(3) : name;
            QVariant value = valueOf(d);
            // A coordinate stored as degrees, minutes and seconds becomes one number. It has no
            // sign: the hemisphere stays in its own entry, such as LatitudeRef.
            if ((key == QLatin1String("Latitude") || key == QLatin1String("Longitude") ||
                 key == QLatin1String("DestLatitude") || key == QLatin1String("DestLongitude")) &&
                d.count() == 3)
                value = ImageMetadata::degreesFromTriple(d.toFloat(0), d.toFloat(1), d.toFloat(2));
            // The three numbers 9, 5 and 7.5 become "09:05:07.50", the form writeExif splits again
            // at the colons.
            if (key == QLatin1String("TimeStamp") && d.count() == 3)
                value = QString::asprintf("%02d:%02d:%05.2f", int(d.toFloat(0)), int(d.toFloat(1)),
                                          double(d.toFloat(2)));
            insertMissing(gps, key, value);
        }
    }
    if (!tiff.isEmpty()) properties.insert(kPropertyTIFFDictionary, tiff);
    if (!exifGroup.isEmpty()) properties.insert(kPropertyExifDictionary, exifGroup);
    if (!gps.isEmpty()) properties.insert(kPropertyGPSDictionary, gps);

    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end() && orientation->count() > 0) {
        // EXIF defines orientations 1 to 8; any other number leaves the property unset.
        const long o = orientation->toLong(0);
        if (o >= 1 && o <= 8) insertMissing(properties, kPropertyOrientation, int(o));
    }
    // A resolution the decoder has already found takes precedence, and the width stands for both
    // directions.
    if (!properties.contains(kPropertyDPIWidth)) {
        const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
        const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
        const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        // Without a unit entry the resolution counts as per inch (2), the TIFF default. Unit 3 is
        // per centimetre; any other, such as 1 for no absolute unit, gives no DPI.
        const long u = unit != exif.end() && unit->count() ? unit->toLong(0) : 2;
        if (x != exif.end() && y != exif.end() && x->count() && y->count() && (u == 2 || u == 3)) {
            // Converts pixels per centimetre to pixels per inch: 100 becomes 254.
            const double factor = u == 3 ? 2.54 : 1.0;
            if (x->toFloat(0) > 0 && y->toFloat(0) > 0) {
                properties.insert(kPropertyDPIWidth, x->toFloat(0) * factor);
                properties.insert(kPropertyDPIHeight, y->toFloat(0) * factor);
            }
        }
    }
}

void readIPTC(const Exiv2::IptcData &iptc, QVariantMap &properties) {
    QVariantMap group = properties.value(kPropertyIPTCDictionary).toMap();
    for (const Exiv2::Iptcdatum &d : iptc) {
        // The names in the table belong to the application record, so datasets of the envelope
        // record are skipped.
        if (d.recordName() != "Application2") continue;
        const std::string dataset = d.tagName();
        for (const IPTCName &n : kIPTCNames) {
            if (dataset != n.dataset) continue;
            const QString key = QLatin1String(n.key);
            const QString text = QString::fromStdString(d.toString());
            if (n.list) {
                // QVariantMap hands out a copy of the list, so it is extended and stored again.
                // Two Keywords datasets end up as one list of two.
                QVariantList list = group.value(key).toList();
                list << text;
                group.insert(key, list);
            } else {
                // A dataset that should occur once keeps its first text if the file repeats it.
                insertMissing(group, key, text);
            }
        }
    }
    if (!group.isEmpty()) properties.insert(kPropertyIPTCDictionary, group);
}

// The IPTC creator's contact details, which files keep in their XMP packet, as the
// "CreatorContactInfo" map of the {IPTC} group.
const char *const kContactFields[] = {"CiAdrExtadr", "CiAdrCity", "CiAdrRegion", "CiAdrPcode",
                                      "CiAdrCtry",   "CiTelWork", "CiEmailWork", "CiUrlWork"};
const std::string kContactStruct = "Xmp.iptc.CreatorContactInfo";

// Gives the XMP path of one field inside the structure: "CiAdrCity" becomes
// "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity".
std::string contactKey(const char *field) {
    return kContactStruct + "/Iptc4xmpCore:" + field;
}

void readContactInfo(const Exiv2::XmpData &xmp, QVariantMap &properties) {
    QVariantMap group = properties.value(kPropertyIPTCDictionary).toMap();
    QVariantMap contact = group.value(kPropertyIPTCCreatorContactInfo).toMap();
    // Compared with the size after the loop to tell whether anything was added; otherwise files
    // without contact details would gain an empty map.
    const qsizetype before = contact.size();
    for (const char *field : kContactFields) {
        const auto found = xmp.findKey(Exiv2::XmpKey(contactKey(field)));
        if (found == xmp.end()) continue;
        const QString text = QString::fromStdString(found->toString()).trimmed();
        if (!text.isEmpty() && !contact.contains(QLatin1String(field)))
            contact.insert(QLatin1String(field), text);
    }
    if (contact.size() == before) return;
    // Both maps are copies, so the inner one has to go back into the group and the group into the
    // properties.
    group.insert(kPropertyIPTCCreatorContactInfo, contact);
    properties.insert(kPropertyIPTCDictionary, group);
}

void writeContactInfo(Exiv2::XmpData &xmp, const QVariantMap &properties) {
    const QVariantMap contact =
        properties.value(kPropertyIPTCDictionary).toMap().value(kPropertyIPTCCreatorContactInfo).toMap();
    bool any = false;
    for (const char *field : kContactFields)
        any = any || !contact.value(QLatin1String(field)).toString().isEmpty();
    if (!any) return;
    try {
        // The fields are members of a structure, so its node has to exist before they are set. One
        // already in the packet is kept and extended.
        if (xmp.findKey(Exiv2::XmpKey(kContactStruct)) == xmp.end()) {
            Exiv2::XmpTextValue structure;
            structure.setXmpStruct();
            xmp.add(Exiv2::XmpKey(kContactStruct), &structure);
        }
        for (const char *field : kContactFields) {
            const QVariant value = contact.value(QLatin1String(field));
            // Each field holds a single text, so a list is joined: two phone numbers become one
            // string with a comma between them.
            const QString text =
                value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList
                    ? value.toStringList().join(QStringLiteral(", "))
                    : value.toString();
            // An empty field is skipped rather than written, which leaves a value already in the
            // packet in place.
            if (!text.isEmpty()) xmp[contactKey(field)] = text.toStdString();
        }
    } catch (const std::exception &) {
        // The packet goes without the contact details rather than fail the file.
    }
}

// One value into an EXIF entry of the key's own type.
void setExif(Exiv2::ExifData &exif, const std::string &keyName, const QVariant &value) {
    try {
        const Exiv2::ExifKey key(keyName);
        // The key decides the type, not the variant. The value is then spelled out as text for
        // Exiv2 to parse, with spaces between elements: the list 48, 51, 30 for a rational key
        // becomes "48/1 51/1 30/1".
        const Exiv2::TypeId type = key.defaultTypeId();
        Exiv2::Value::AutoPtr v = Exiv2::Value::create(type);
        QVariantList items = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
        std::string text;
        if (type == Exiv2::asciiString || type == Exiv2::string || type == Exiv2::comment) {
            text = value.toString().toStdString();
        } else {
            for (const QVariant &item : items) {
                if (!text.empty()) text += ' ';
                if (type == Exiv2::unsignedRational || type == Exiv2::signedRational) {
                    const Exiv2::Rational r = Exiv2::floatToRationalCast(item.toFloat());
                    // An unsigned rational has no room for a sign, so -12.5 is stored as 12.5.
                    text += std::to_string(type == Exiv2::unsignedRational ? std::abs(r.first) : r.first) +
                            "/" + std::to_string(r.second);
                } else {
                    // The remaining types receive whole numbers.
                    text += std::to_string(item.toLongLong());
                }
            }
        }
        // read returns nonzero for text it cannot parse, and the entry is then left out. add
        // stores a copy, so v still frees its own value.
        if (v->read(text) == 0) exif.add(key, v.get());
    } catch (const std::exception &) {
        // A key exiv2 does not know is left out.
    }
}

void writeExif(Exiv2::ExifData &exif, const QVariantMap &properties) {
    const QVariantMap tiff = properties.value(kPropertyTIFFDictionary).toMap();
    // Only names in the table are written, because this group can also carry encoding options such
    // as Compression that are no metadata entries for this path.
    for (auto it = tiff.begin(); it != tiff.end(); ++it)
        for (const char *t : kTIFFTags)
            if (it.key() == QLatin1String(t))
                setExif(exif, "Exif.Image." + it.key().toStdString(), it.value());
    const QVariantMap group = properties.value(kPropertyExifDictionary).toMap();
    for (auto it = group.begin(); it != group.end(); ++it)
        setExif(exif, "Exif.Photo." + it.key().toStdString(), it.value());
    const QVariantMap gps = properties.value(kPropertyGPSDictionary).toMap();
    for (auto it = gps.begin(); it != gps.end(); ++it) {
        const std::string key = "Exif.GPSInfo.GPS" + it.key().toStdString();
        // The ending catches Latitude, Longitude and their Dest forms. Altitude shares it but is a
        // single number, and a list is taken to be split already, so both go to the last branch.
        if (it.key().endsWith(QLatin1String("itude")) && it.key() != QLatin1String("Altitude") &&
            it.value().typeId() != QMetaType::QVariantList) {
            // EXIF coordinates are unsigned, the hemisphere being a separate entry, so only the
            // magnitude is split.
            double v = std::abs(it.value().toDouble());
            // For 2.5125, d is 2, the remaining 0.5125 × 60 = 30.75 gives m = 30, and 0.75 × 60
            // gives s = 45.
            const double d = std::floor(v), m = std::floor((v - d) * 60), s = ((v - d) * 60 - m) * 60;
            setExif(exif, key, QVariantList{d, m, s});
        } else if (it.key() == QLatin1String("TimeStamp") && it.value().typeId() == QMetaType::QString) {
            // "09:05:07.50" becomes 9, 5 and 7.5; a string without exactly three parts writes no
            // time.
            const QStringList parts = it.value().toString().split(':');
            if (parts.size() == 3)
                setExif(exif, key,
                        QVariantList{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()});
        } else {
            setExif(exif, key, it.value());
        }
    }
    // A missing property reads as 0 and so fails the range test. This comes after the {TIFF} group
    // so that the top-level orientation has the last word.
    const int orientation = properties.value(kPropertyOrientation).toInt();
    if (orientation >= 1 && orientation <= 8) {
        // Assigning through the key replaces an existing entry instead of adding another, and the
        // cast selects the 16-bit type EXIF uses for it.
        exif["Exif.Image.Orientation"] = uint16_t(orientation);
    }
}

void writeIPTC(Exiv2::IptcData &iptc, const QVariantMap &properties) {
    const QVariantMap group = properties.value(kPropertyIPTCDictionary).toMap();
    for (const IPTCName &n : kIPTCNames) {
        const QVariant value = group.value(QLatin1String(n.key));
        if (!value.isValid()) continue;
        // A single value is treated as a list of one, so both cases share the loop; each text
        // becomes a dataset of its own, as IPTC repeats datasets instead of storing arrays.
        const QStringList texts =
            value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList
                ? value.toStringList()
                : QStringList{value.toString()};
        for (const QString &text : texts) {
            // The try sits inside the loop so that one text Exiv2 rejects does not take the others
            // with it.
            try {
                const Exiv2::IptcKey key(std::string("Iptc.Application2.") + n.dataset);
                Exiv2::Value::AutoPtr v =
                    Exiv2::Value::create(Exiv2::IptcDataSets::dataSetType(key.tag(), key.record()));
                if (v->read(text.toStdString()) == 0) iptc.add(key, v.get());
            } catch (const std::exception &) {
            }
        }
    }
}

} // namespace

// For example 10, 30 and 36 give 10 + 0.5 + 0.01 = 10.51. The inputs are taken as unsigned parts;
// a minus on the degrees alone would not carry over to minutes and seconds.
double ImageMetadata::degreesFromTriple(double degrees, double minutes, double seconds) {
    return degrees + minutes / 60.0 + seconds / 3600.0;
}

void ImageMetadata::read(const QByteArray &fileData, const QByteArray &exifBlock, QVariantMap &properties) {
    initialise();
    try {
        // A separate EXIF block takes precedence: the file bytes are then not looked at, so no
        // IPTC or contact details are read. The block has to begin with the TIFF header, as Exiv2
        // parses it as such.
        if (!exifBlock.isEmpty()) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(exifBlock.constData()),
                                      uint32_t(exifBlock.size()));
            readExif(exif, properties);
            return;
        }
        // Only the still-image containers whose metadata we read go to the metadata library: given
        // anything else it guesses a format from the bytes, and some of its guesses (video containers)
        // can take minutes over a few crafted bytes.
        const auto *bytes = reinterpret_cast<const Exiv2::byte *>(fileData.constData());
        const int type = Exiv2::ImageFactory::getType(bytes, long(fileData.size()));
        if (type != Exiv2::ImageType::jpeg && type != Exiv2::ImageType::png &&
            type != Exiv2::ImageType::tiff && type != Exiv2::ImageType::webp && type != Exiv2::ImageType::jp2)
            return;
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytes, long(fileData.size()));
        if (!image.get()) return;
        image->readMetadata();
        // An exception in one of these steps ends the reading, but groups already stored in the
        // properties by the earlier steps remain.
        readExif(image->exifData(), properties);
        readIPTC(image->iptcData(), properties);
        readContactInfo(image->xmpData(), properties);
    } catch (const std::exception &) {
        // Damaged metadata does not keep the pixels from being read.
    }
}

// finalize asks this first and leaves files of other types exactly as their encoder made them.
bool ImageMetadata::canWrite(const QString &type) {
    return type == kTypeJPEG || type == kTypePNG || type == kTypeTIFF || type == kTypeWebP;
}

// Spares finalize from parsing and rewriting the file when there is nothing to add. An orientation
// outside 1 to 8 counts as none.
bool ImageMetadata::hasWritableMetadata(const QVariantMap &properties) {
    const int orientation = properties.value(kPropertyOrientation).toInt();
    return (orientation >= 1 && orientation <= 8) ||
           !properties.value(kPropertyExifDictionary).toMap().isEmpty() ||
           !properties.value(kPropertyGPSDictionary).toMap().isEmpty() ||
           !properties.value(kPropertyIPTCDictionary).toMap().isEmpty();
}

bool ImageMetadata::write(QByteArray &encoded, const QVariantMap &properties, ns::Error *error) {
    initialise();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte *>(encoded.constData()), long(encoded.size()));
        if (!image.get())
            return fail(error, ErrorEncodingFailed, QStringLiteral("Could not write the metadata"));
        // Loads what the encoder has already put in the file. Without it the entries below would
        // replace that metadata instead of joining it.
        image->readMetadata();
        // The helpers work on copies, which take effect only once they are set on the image again
        // and writeMetadata runs.
        Exiv2::ExifData exif = image->exifData();
        Exiv2::IptcData iptc = image->iptcData();
        Exiv2::XmpData xmp = image->xmpData();
        writeExif(exif, properties);
        writeIPTC(iptc, properties);
        writeContactInfo(xmp, properties);
        image->setExifData(exif);
        image->setIptcData(iptc);
        if (!xmp.empty()) image->setXmpData(xmp);
        image->writeMetadata();
        Exiv2::BasicIo &io = image->io();
        io.open();
        // The read has to start from the beginning, wherever the stream was left, to return the
        // whole file.
        io.seek(0, Exiv2::BasicIo::beg);
        const long size = long(io.size());
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        // A short read would cut off the picture, so it counts as a failure.
        if (buffer.size_ != size)
            return fail(error, ErrorEncodingFailed, QStringLiteral("Could not write the metadata"));
        // The caller's bytes are replaced only now, after the complete file has been read back; on
        // any earlier failure they are unchanged.
        encoded = QByteArray(reinterpret_cast<const char *>(buffer.pData_), qsizetype(buffer.size_));
        return true;
    } catch (const std::exception &e) {
        return fail(error, ErrorEncodingFailed,
                    QStringLiteral("Could not write the metadata: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace io
