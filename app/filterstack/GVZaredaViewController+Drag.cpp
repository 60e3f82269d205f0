// Dragging the filter palette's rows: moving and (with Alt) copying within the palette, and copying
// filters between palettes, documents and running copies of the program.

#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaViewController.h"

#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVLayer.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUuid>

// The first two types serve a drag that ends in the palette it started from, and the third carries
// the filter's own data for a drop anywhere else. acceptDrop picks between the two routes by
// comparing the source description.
const QString GVZaredaViewController::filterIndexType =
    QStringLiteral("com.kestrelloom.Orvia.zaredaFilter.filterIndex");
const QString GVZaredaViewController::sourceDescriptionType =
    QStringLiteral("com.kestrelloom.Orvia.zaredaFilter.sourceDescription");
const QString GVZaredaViewController::serializedFilterType =
    QStringLiteral("com.kestrelloom.Orvia.zaredaFilter.serializedFilter");

namespace {

constexpr double kDefaultRowHeight = 34;

// Random for each run of the program: an address alone could be the same in another running copy,
// whose drag would then be taken as a move inside this palette.
const QString &processIdentifier() {
    // Set on the first call and then kept until the program ends, so the text written when a drag
    // starts still matches when it is dropped.
    static const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return identifier;
}

// One of the three types is enough for the drag to be followed; acceptDrop makes the stricter
// check of whether the content can be used.
bool hasRowTypes(const QMimeData *data) {
    if (!data) return false;
    for (const QString &type :
         {GVZaredaViewController::filterIndexType, GVZaredaViewController::sourceDescriptionType,
          GVZaredaViewController::serializedFilterType})
        if (data->hasFormat(ns::Pasteboard::mimeTypeForType(type))) return true;
    return false;
}

} // namespace

// The identifier tells running copies apart and the serial number tells the palettes of one copy
// apart. Both are needed, since serial numbers start from 1 in each run.
QString GVZaredaViewController::paletteDescription() const {
    return QStringLiteral("GVZaredaViewController %1 %2").arg(processIdentifier()).arg(serialNumber_);
}

// Returns null when there is nothing to drag; otherwise the caller owns the result, and
// beginDragForRow either hands it to the QDrag or deletes it.
QMimeData *GVZaredaViewController::pasteboardWriterForRow(int row) const {
    if (row < 0 || size_t(row) >= filterControllers_.size()) return nullptr;
    // A plain drag is a move, which needs a second row to have an effect, so a lone filter can be
    // dragged only with Alt down.
    if (!KLEventAdditions::optionKeyDown() && filterControllers_.size() < 2) return nullptr;
    ns::Pasteboard &board = ns::Pasteboard::dragPasteboard();
    // The drag pasteboard is shared, so what an earlier drag left there has to go before the new
    // types are written.
    board.clearContents();
    board.setString(QString::number(row), filterIndexType);
    board.setString(paletteDescription(), sourceDescriptionType);
    // The serialiser takes a chain, so the row travels as a chain of one, and acceptDrop reads it
    // back as a list.
    const GVLayerFilterChain one{filterControllers_[size_t(row)]->filter()};
    ns::Error error;
    const QByteArray data = ns::PropertyList::dataWithPropertyList(
        GVZaredaFilter::filterParameterListFromFilterChain(one), ns::PropertyList::Format::XML, &error);
    // Without the serialised filter, drags inside this palette still work.
    if (!data.isEmpty()) board.setData(data, serializedFilterType);
    return board.newMimeDataCopy();
}

// Filters land in the gaps between rows, not on them. Alt is read at each call, so pressing or
// releasing it during the drag changes the action shown.
Qt::DropAction GVZaredaViewController::validateDrop(bool ontoRow) const {
    if (ontoRow) return Qt::IgnoreAction;
    return KLEventAdditions::optionKeyDown() ? Qt::CopyAction : Qt::MoveAction;
}

// The row is a gap, not an existing row: 0 is before the first row and the number of rows is after
// the last. Returns false when nothing could be used, and eventFilter then ignores the drop.
bool GVZaredaViewController::acceptDrop(const QMimeData *data, int row) {
    auto layer = workingLayer();
    if (!data || !layer) return false;
    ns::Pasteboard &board = ns::Pasteboard::dragPasteboard();
    board.setMimeData(data);
    row = std::clamp(row, 0, int(filterControllers_.size()));
    if (board.stringForType(sourceDescriptionType) == paletteDescription()) {
        bool ok = false;
        const int from = board.stringForType(filterIndexType).toInt(&ok);
        // The index was written when the drag began, and the rows may have been rebuilt since, so
        // it is checked against the present ones.
        if (!ok || from < 0 || size_t(from) >= filterControllers_.size()) return false;
        // This reference keeps the filter alive between its removal from the chain and its
        // insertion at the new place.
        const std::shared_ptr<GVZaredaFilter> filter = filterControllers_[size_t(from)]->filter();
        if (KLEventAdditions::optionKeyDown()) {
            layer->insertStyleChainFilter(filter->copy(), size_t(row));
        } else {
            // Taking the filter out moves the later rows up by one. With rows A B C, dragging A
            // (0) to gap 3 gives target 2 and the order B C A; dragging C (2) to gap 0 needs no
            // correction.
            const int target = from < row ? row - 1 : row;
            // Both gaps next to the dragged row lead here: for row 1, gap 1 and gap 2 both give
            // target 1. The drop counts as accepted, but the chain isn't touched.
            if (target == from) return true;
            layer->removeFilterFromStyleChain(filter);
            layer->insertStyleChainFilter(filter, size_t(target));
        }
        reloadStyleChain();
        return true;
    }
    // From another palette, document or running copy: copies of the serialised filters.
    const QByteArray serialized = board.dataForType(serializedFilterType);
    if (serialized.isEmpty()) return false;
    ns::Error error;
    const QVariant list = ns::PropertyList::propertyListWithData(serialized, nullptr, &error);
    // Data that can't be parsed, or whose top level isn't a list, is logged and refused before the
    // layer is changed.
    if (list.typeId() != QMetaType::QVariantList) {
        GVLog(QStringLiteral("A dropped filter could not be read: %1").arg(error.description()));
        return false;
    }
    const GVLayerFilterChain filters = GVZaredaFilter::filterChainFromFilterParameterList(list.toList());
    if (filters.empty()) return false;
    // The position advances with each filter, so they keep their order: two filters dropped at gap
    // 1 become entries 1 and 2.
    size_t at = size_t(row);
    for (const auto &filter : filters)
        layer->insertStyleChainFilter(filter, at++);
    reloadStyleChain();
    return true;
}

// A row's upper half means the gap before it, its lower half the gap after it. With two rows 34
// high, y 16 gives 0, y 17 gives 1 and y 51 gives 2. An empty palette gives 0.
int GVZaredaViewController::dropRowForPoint(QPoint point) const {
    int row = 0;
    for (const auto &editor : filterControllers_) {
        QWidget *v = editor->view();
        if (!v || point.y() < v->y() + v->height() / 2) return row;
        ++row;
    }
    return row;
}

double GVZaredaViewController::heightOfRow(int row) const {
    if (row < 0 || size_t(row) >= filterControllers_.size() || !filterControllers_[size_t(row)]->view()) {
        GVLog(QStringLiteral("Asking for the height of a row that doesn't exist %1 in ar vs %2 asked")
                  .arg(filterControllers_.size())
                  .arg(row));
        return kDefaultRowHeight;
    }
    return filterControllers_[size_t(row)]->view()->height();
}

void GVZaredaViewController::beginDragForRow(int row) {
    QMimeData *data = pasteboardWriterForRow(row);
    if (!data || !listView_) {
        delete data;
        return;
    }
    auto *drag = new QDrag(listView_);
    // The drag takes ownership of the data here, so it must not be deleted after this.
    drag->setMimeData(data);
    if (QWidget *v = filterControllers_[size_t(row)]->view()) drag->setPixmap(v->grab());
    // This returns when the drag is over, and a drop on this palette has by then rebuilt the rows,
    // so row must not be used as an index afterwards. The result isn't needed: acceptDrop carries
    // out a move itself, and a drop elsewhere leaves this palette's filter in place.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A cancelled drag may end without a drop event, so the line is hidden here too.
    showDropGap(-1);
}

// Draws a line at the gap before the given row, or after the last row when the number is past the
// end; a negative row hides it. The line is placed by hand and isn't part of the list's layout.
void GVZaredaViewController::showDropGap(int row) {
    dropGapRow_ = row;
    if (!listView_) return;
    if (!dropGapView_) {
        dropGapView_ = new QWidget(listView_);
        dropGapView_->setFixedHeight(2);
        dropGapView_->setStyleSheet(QStringLiteral("background: palette(highlight);"));
        dropGapView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (row < 0) {
        dropGapView_->hide();
        return;
    }
    int y = 0;
    if (size_t(row) < filterControllers_.size() && filterControllers_[size_t(row)]->view())
        y = filterControllers_[size_t(row)]->view()->y();
    else if (!filterControllers_.empty() && filterControllers_.back()->view())
        y = filterControllers_.back()->view()->geometry().bottom();
    // The line is two pixels high and straddles the border: for a row starting at y 34 it covers
    // 33 and 34. At the top it is held at 0 so that it isn't cut off.
    dropGapView_->setGeometry(0, std::max(0, y - 1), listView_->width(), 2);
    dropGapView_->raise();
    dropGapView_->show();
}

// The list is a plain widget, so its drag events are caught here. Returning true ends their
// handling; other events go on to the base class.
bool GVZaredaViewController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == listView_.data()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *move = static_cast<QDragMoveEvent *>(event);
            if (!hasRowTypes(move->mimeData()) || !workingLayer()) {
                move->ignore();
                return true;
            }
            move->setDropAction(validateDrop(false));
            // accept() keeps the action set just before, whereas acceptProposedAction() would put
            // the proposed one back.
            move->accept();
            showDropGap(dropRowForPoint(move->position().toPoint()));
            return true;
        }
        case QEvent::DragLeave:
            showDropGap(-1);
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            showDropGap(-1);
            const Qt::DropAction action = validateDrop(false);
            if (acceptDrop(drop->mimeData(), dropRowForPoint(drop->position().toPoint()))) {
                drop->setDropAction(action);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return GVPaletteViewController::eventFilter(watched, event);
}
