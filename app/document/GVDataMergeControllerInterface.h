#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class GVDocument;

// The document's data-merge controller as the document sees it: the controller itself (previewing rows,
// exporting) lives above the document and is made through the maker its folder installs. The document
// holds it for as long as it lives, reads its CSV reference from the native file and writes it back on
// every save. Main thread.
class GVDataMergeControllerInterface {
public:
    virtual ~GVDataMergeControllerInterface() = default;
    // The file reference of the CSV file (GVBookmarkDataFromURL's form, or a path relative to the
    // document's folder); empty when no CSV file was chosen.
    virtual QByteArray dataMergeURLData() const = 0;
    virtual void setDataMergeURLData(const QByteArray &data) = 0;
    // A CSV file was chosen, whether or not it can be read.
    virtual bool hasMergableData() const = 0;
    // The reference to store in a native file written at `documentPath`: relative to that file's
    // folder when the CSV file lies inside it, absolute otherwise.
    virtual QByteArray dataMergeURLDataForDocumentAtPath(const QString &documentPath) = 0;
};

using GVDataMergeControllerMaker =
    std::function<std::shared_ptr<GVDataMergeControllerInterface>(GVDocument &)>;
