// The picker's saved swatches: the list in display order, the file "Swatches.plist" in the
// application-support folder, and the grid's selection, deletion, drags and drops. The file is read
// bounded (16 MiB, 10 000 colours, each colour through the restricted archive reader) and replaced
// as a whole through a temporary file; palettes after the first are written back as they were read.

#include "color/GVColorPickerCollectionView.h"
#include "color/GVColorPickerController.h"
#include "foundation/GVLog.h"
#include "foundation/KLColorArchive.h"
#include "ns/PropertyList.h"
#include "shell/GVApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;
// Counts the colours accepted, not the entries read; entries that are skipped do not use up the
// limit.
constexpr int kMaximumColors = 10000;

QString &swatchesPathOverride() {
    static QString path;
    return path;
}

} // namespace

QString GVColorPickerController::swatchesFilePath() {
    // A path set by setSwatchesFilePath wins for every picker, since it is one static string. An
    // empty result means there is no place for the file: reading then falls back to the seed
    // colours and writing returns false.
    if (!swatchesPathOverride().isEmpty()) return swatchesPathOverride();
    const QString support = GVApplication::orviaApplicationSupportFolder();
    if (support.isEmpty()) return {};
    return QDir(support).filePath(QStringLiteral("Swatches.plist"));
}

void GVColorPickerController::setSwatchesFilePath(const QString &path) {
    swatchesPathOverride() = path;
}

std::vector<cg::Color> GVColorPickerController::seedColors() {
    return {cg::Color::gray(0),          cg::Color::gray(1.0 / 3.0),   cg::Color::gray(0.5),
            cg::Color::gray(2.0 / 3.0),  cg::Color::gray(1),           cg::Color::rgb(1, 0, 0),
            cg::Color::rgb(0, 1, 0),     cg::Color::rgb(0, 0, 1),      cg::Color::rgb(0, 1, 1),
            cg::Color::rgb(1, 1, 0),     cg::Color::rgb(1, 0, 1),      cg::Color::rgb(1, 0.5, 0),
            cg::Color::rgb(0.5, 0, 0.5), cg::Color::rgb(0.6, 0.4, 0.2)};
}

void GVColorPickerController::readSwatches() {
    swatches_.clear();
    otherPalettes_.clear();
    const QString path = swatchesFilePath();
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() && info.size() <= kMaximumFileSize) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte more than allowed, so a file that grew after the size check shows
            // up as too large instead of being parsed cut off.
            const QByteArray data = file.read(kMaximumFileSize + 1);
            ns::Error error;
            const QVariant list = data.size() <= kMaximumFileSize
                                      ? ns::PropertyList::propertyListWithData(data, nullptr, &error)
                                      : QVariant();
            const QVariantList palettes =
                list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
            if (!palettes.isEmpty()) {
                // Everything after the first palette is kept untouched, and writeSwatches appends
                // it again. Only the first palette's colours are shown and edited.
                otherPalettes_ = palettes.mid(1);
                const QVariantList colors = palettes.first().toMap().value(QStringLiteral("colors")).toList();
                for (const QVariant &item : colors) {
                    if (int(swatches_.size()) >= kMaximumColors) break;
                    // Entries that are not archived data, or do not decode to a valid colour, are
                    // passed over one by one, so a damaged entry does not cost the others.
                    if (item.typeId() != QMetaType::QByteArray) continue;
                    const cg::Color color = gvColorFromArchivedData(item.toByteArray(), {});
                    if (color.isValid())
                        swatches_.push_back(GVColorSwatchTransport::transportWithColor(color));
                }
            } else if (!data.isEmpty() && !list.isValid()) {
                GVLog(QStringLiteral("The swatches file could not be read: %1").arg(error.description()));
            }
        }
    }
    // An empty list gets the seed colours whatever emptied it: no file, an unreadable one, or a
    // saved palette without usable colours. They are not written until the list next changes.
    if (swatches_.empty())
        for (const cg::Color &color : seedColors())
            swatches_.push_back(GVColorSwatchTransport::transportWithColor(color));
}

bool GVColorPickerController::writeSwatches() {
    const QString path = swatchesFilePath();
    if (path.isEmpty()) return false;
    QVariantList colors;
    for (const GVColorSwatchTransportRef &swatch : swatches_)
        if (swatch && swatch->color.isValid())
            colors.append(gvArchiveDataShouldIncludeColorSpace(swatch->color, false));
    // The edited palette must stay first, because readSwatches takes its colours from the first
    // entry and treats the rest as the other palettes.
    QVariantList palettes{
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Default")}, {QStringLiteral("colors"), colors}}};
    palettes.append(otherPalettes_);
    ns::Error error;
    if (!ns::PropertyList::writePropertyList(palettes, path, ns::PropertyList::Format::XML, &error)) {
        GVLog(QStringLiteral("The swatches could not be written: %1").arg(error.description()));
        return false;
    }
    return true;
}

void GVColorPickerController::setupCollectionView() {
    readSwatches();
    if (collectionView_) collectionView_->reloadData();
}

void GVColorPickerController::didSelectSwatchAtIndex(int index) {
    if (index < 0 || index >= int(swatches_.size()) || !swatches_[size_t(index)]) return;
    // The colour is copied out, so nothing refers into the list while unifyWidgetsWithColor runs
    // the colour action.
    const cg::Color color = swatches_[size_t(index)]->color;
    if (color.isValid()) unifyWidgetsWithColor(color, collectionView_);
}

int GVColorPickerController::deleteSwatchAtIndex(int index) {
    if (index < 0 || index >= int(swatches_.size())) return -1;
    const int count = int(swatches_.size());
    // The selection stays at the same place, or moves to the new last swatch. Of five swatches,
    // deleting index 4 selects min(4, 3) = 3, and deleting index 1 selects the one that moved into
    // 1. Deleting the only swatch gives -1.
    const int select = count >= 2 ? std::min(index, count - 2) : -1;
    swatches_.erase(swatches_.begin() + index);
    if (collectionView_) {
        collectionView_->reloadData();
        // Selected after the reload, since the index counts in the shortened list and the view
        // checks it against its items.
        collectionView_->selectItemAtIndex(select);
    }
    writeSwatches();
    return select;
}

GVColorSwatchTransportRef GVColorPickerController::beginDraggingSwatchAtIndex(int index) {
    if (index < 0 || index >= int(swatches_.size())) return nullptr;
    GVColorSwatchTransportRef swatch = swatches_[size_t(index)];
    if (!swatch || !swatch->color.isValid()) return nullptr;
    // Marks the coming drop as a move. The grid must call swatchDragDidEnd however the drag ends,
    // or a later drop from elsewhere would be taken for this move.
    movingTransport_ = swatch;
    return swatch;
}

void GVColorPickerController::swatchDragDidEnd() {
    movingTransport_.reset();
}

bool GVColorPickerController::acceptDrop(const std::vector<cg::Color> &colors, int dropIndex) {
    bool changed = false;
    if (movingTransport_) {
        // A move inside the grid.
        const auto it = std::find(swatches_.begin(), swatches_.end(), movingTransport_);
        // The moved swatch can have left the list during the drag; the drop is then refused and
        // nothing is saved.
        if (it == swatches_.end()) {
            movingTransport_.reset();
            return false;
        }
        const int c = int(it - swatches_.begin());
        GVColorSwatchTransportRef swatch = *it;
        swatches_.erase(it);
        // Taking the swatch out shifts everything behind it down by one. With A B C D, dropping A
        // at 3 gives 3 - 1 = 2 and the order B C A D; dropping D at 1 needs no correction and
        // gives A D B C.
        int t = c < dropIndex ? dropIndex - 1 : dropIndex;
        t = std::clamp(t, 0, int(swatches_.size()));
        swatches_.insert(swatches_.begin() + t, swatch);
        changed = true;
    } else {
        int i = dropIndex;
        for (const cg::Color &color : colors) {
            if (!color.isValid()) continue;
            // An index outside the list becomes an insertion at its start or end. Advancing after
            // each insertion keeps several colours in their given order: two dropped at 2 land at
            // 2 and 3.
            i = std::clamp(i, 0, int(swatches_.size()));
            swatches_.insert(swatches_.begin() + i, GVColorSwatchTransport::transportWithColor(color));
            ++i;
            changed = true;
        }
    }
    movingTransport_.reset();
    if (!changed) return false;
    if (collectionView_) collectionView_->reloadData();
    writeSwatches();
    return true;
}
