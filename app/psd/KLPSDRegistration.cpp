/*
 * Fills one entry with callbacks that forward reading, composite reading, creation and writing to
 * KLPSD, then moves it to GVInstallPSDEntry.
 */
#include "psd/KLPSDRegistration.h"
#include "document/GVPSDEntry.h"
#include "psd/KLPSD.h"

void KLPSDRegister() {
    GVPSDEntry entry;
    entry.read = [](const QByteArray &data, ns::Error *error) -> std::shared_ptr<GVPSDDocumentRecord> {
        return KLPSD::imageWithData(data, error);
    };
    entry.readComposite = [](const QByteArray &data, ns::Error *error) {
        return KLPSD::compositeImageWithData(data, error);
    };
    entry.create = []() -> std::shared_ptr<GVPSDDocumentRecord> { return KLPSD::create(); };
    entry.write = [](GVPSDDocumentRecord &psd, const QString &path, ns::Error *error) {
        // A pointer cast yields null for a record of another class, so the caller gets false and
        // error 2; a reference cast would throw.
        auto *document = dynamic_cast<KLPSD *>(&psd);
        if (!document) {
            if (error) *error = ns::Error(KLPSDErrorDomain, 2, QStringLiteral("Not a PSD document."));
            return false;
        }
        return document->writeToFile(path, error);
    };
    GVInstallPSDEntry(std::move(entry));
}
