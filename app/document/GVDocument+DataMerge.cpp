// The document's part of data merge: it holds the controller (made by the maker the dialogs install),
// opens the export window in data-merge mode and offers scripts a simpler merge. Names from the CSV
// text never leave the chosen folder and never overwrite a file this merge has written.

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentScripting.h"
#include "foundation/GVLog.h"
#include "foundation/KLCSVReader.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

// One maker serves all documents. It is constructed empty on first use and stays empty until
// setDataMergeControllerMaker fills it, so callers test it before calling.
GVDataMergeControllerMaker &controllerMaker() {
    static GVDataMergeControllerMaker maker;
    return maker;
}

// The length check keeps a lone quote mark from counting as both the opening and the closing one.
// Only one pair is removed: ""Ann"" becomes "Ann".
QString withoutEnclosingQuotes(const QString &value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

void GVDocument::setDataMergeControllerMaker(GVDataMergeControllerMaker maker) {
    controllerMaker() = std::move(maker);
}

// The controller is made once and then reused for later data. While none can be made, the data is
// parked in the document and null is returned; a later call that succeeds drops the parked data
// and uses its own.
std::shared_ptr<GVDataMergeControllerInterface>
GVDocument::makeMergeControllerWithURLData(const QByteArray &data) {
    if (!dataMergeController_ && controllerMaker()) dataMergeController_ = controllerMaker()(*this);
    if (!dataMergeController_) {
        pendingDataMergeURLData_ = data;
        return nullptr;
    }
    pendingDataMergeURLData_.clear();
    dataMergeController_->setDataMergeURLData(data);
    return dataMergeController_;
}

void GVDocument::dataMergeExportAction() {
    if (auto &hook = GVDocumentActionHooks::shared().dataMergeExport) hook(*this);
}

// Returns the number of files written, which can be lower than the number of rows. The first
// record names the text boxes, and each later record fills them before the document is written
// out.
int GVDocument::parseCSVString(const QString &csv, const QString &outputFolder) {
    const QString folder =
        outputFolder.startsWith(QLatin1String("file:")) ? QUrl(outputFolder).toLocalFile() : outputFolder;
    auto reader = KLCSVReader::CSVReaderWithString(csv);
    const QString documentName =
        filePath().isEmpty() ? displayName() : QFileInfo(filePath()).completeBaseName();
    QStringList header;
    QSet<QString> written;
    int files = 0;
    reader->enumerateLines([&](qint64 index, const QStringList &record) {
        if (index == 0) {
            header = record;
            return true;
        }
        if (record.size() != header.size()) {
            GVLogUp(QStringLiteral("DataMerge: %1")
                        .arg(QStringLiteral("Wrong number of columns in row %1. Expected %2 got %3")
                                 .arg(index + 1)
                                 .arg(header.size())
                                 .arg(record.size())));
            // Returning true moves on to the next record, so one malformed row costs only its own
            // file.
            return true;
        }
        // The optional separates a table without a Merchant column, which fills the text boxes but
        // writes no file, from an empty Merchant field, which still gets a default name.
        std::optional<QString> name;
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString value = withoutEnclosingQuotes(record.at(i));
            if (baseGroup_) baseGroup_->setTextBoxContentsTo(value, header.at(i), QString());
            if (header.at(i) == QLatin1String("Merchant")) name = value;
        }
        if (!name) return true;
        // One file name inside the folder; an empty name takes the default, a repeated one a number.
        QString base = name->trimmed().isEmpty()
                           ? QStringLiteral("%1-DataMerge-%2").arg(documentName).arg(index - 1)
                           : GVSafeFileName(*name);
        // Three rows named Ann give Ann, Ann 2 and Ann 3.
        QString candidate = base;
        for (int n = 2; written.contains(candidate); ++n)
            candidate = QStringLiteral("%1 %2").arg(base).arg(n);
        // The name is taken before the write is tried, so a failed write still uses it up.
        written.insert(candidate);
        const QString path = QDir(folder).filePath(candidate + QStringLiteral(".png"));
        if (GVDocumentScripting::writeToFile(*this, path, QStringLiteral("public.png")))
            ++files;
        else
            GVLogUp(QStringLiteral("DataMerge: Could not write to %1").arg(path));
        return true;
    });
    return files;
}
