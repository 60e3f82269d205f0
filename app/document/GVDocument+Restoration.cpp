// Window restoration: the view of the document's window kept in the session state and given back
// when the session restores the window.

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"

#include <cmath>

namespace {

const QString kLastScale = QStringLiteral("lastScale");
const QString kRulersVisible = QStringLiteral("rulersVisible");
const QString kVisibleRect = QStringLiteral("visibleRect");
const QString kShouldKeepScaleToFit = QStringLiteral("shouldKeepScaleToFit");

// "{{x, y}, {w, h}}".
QString rectString(const QRectF &r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(r.x(), 0, 'g', 17)
        .arg(r.y(), 0, 'g', 17)
        .arg(r.width(), 0, 'g', 17)
        .arg(r.height(), 0, 'g', 17);
}

} // namespace

QVariantMap GVDocument::encodeRestorableState() const {
    if (filePath().isEmpty() && !autosavesInPlace()) return {};
    const auto view = viewState();
    return {{kLastScale, double(float(view->zoomScale()))},
            {kRulersVisible, view->rulersVisible()},
            {kVisibleRect, rectString(view->visibleRect())},
            {kShouldKeepScaleToFit, view->shouldKeepScaleToFit()}};
}

void GVDocument::restoreState(const QVariantMap &state) {
    const auto view = viewState();
    if (state.contains(kLastScale)) {
        bool ok = false;
        const double scale = state.value(kLastScale).toDouble(&ok);
        // A damaged state keeps the current scale.
        if (ok && scale > 0 && std::isfinite(scale)) {
            view->setZoomScale(scale);
            restoredScale_ = true;
        }
    }
    // The stored visible rectangle is not applied: the image is centred.
    view->centerImageInScrollView();
    if (state.contains(kRulersVisible)) view->setRulersVisible(state.value(kRulersVisible).toBool());
    if (state.value(kShouldKeepScaleToFit).toBool()) {
        view->setZoomScale(view->scaleToFit());
        view->setShouldKeepScaleToFit(true);
    }
}
