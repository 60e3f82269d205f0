#pragma once

#include "cg/Color.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"

#include <QString>
#include <QTransform>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class GVBitmapLayer;
class GVDocument;
class GVLayer;
class GVLayerFilterInterface;
class GVPluginInvoker;

// What the filter commands ask of the document window that carries them.
class GVFilterCommandsHost {
public:
    virtual ~GVFilterCommandsHost() = default;
    virtual std::shared_ptr<GVDocument> filterDocument() const = 0;
    // The right-clicked row's layer, else the current one.
    virtual std::shared_ptr<GVLayer> layerListClickedOrCurrentRow() const = 0;
    // The colour wells.
    virtual cg::Color frontColor() const { return cg::Color::fromQColor(Qt::black); }
    virtual cg::Color backColor() const { return cg::Color::fromQColor(Qt::white); }
    // The palette shows the layer filters palette for the layer (and its add-filter browser).
    virtual void showLayerFiltersForLayer(const std::shared_ptr<GVLayer> &, bool /*showBrowser*/) {}
    // The canvas commits or cancels its current accessory.
    virtual void askToCommitCurrentAccessory() {}
    // A shape layer is rasterized after asking; false when the user declines.
    virtual bool checkForShapeLayer() { return true; }
    // The file a new filter's file input reads (a look-up table ...), chosen by the user with the
    // filter's display name as the title and the name filters of the dialog; empty when cancelled.
    virtual QString chooseFileForFilterInput(const QString & /*title*/, const QString & /*nameFilter*/) {
        return {};
    }
};

// The Filter menu's commands as the document window answers them: layer filters added to the front
// of the current layer's chain, plug-in filters, "Last Filter", and filters by name applied to the
// current bitmap layer's pixels. A locked layer is never changed: it shows its warning instead.
// Main thread.
class GVFilterCommands {
public:
    explicit GVFilterCommands(GVFilterCommandsHost *host) : host_(host) {}

    // ---- Layer filters ----
    // The filter of that name at index 0 of the current layer's chain, chain switched on, palette shown,
    // recorded as the last filter.
    void zaredaFilterSelected(const QString &name);
    // The recorded chain again: one filter through the palette with its recorded values, several
    // appended to the layer's chain.
    void applyLastZaredaFilter();
    // Asks the host for the file of each of the filter's file inputs; false when the user cancels.
    bool chooseFilesForFilter(const QString &name, GVLayerFilterInterface &filter);
    // What a new filter from the menu gets after its own defaults: the filter palette installs the
    // values that depend on the canvas and the tool colours. None: the filter's defaults only.
    using NewFilterDefaults = std::function<void(GVLayerFilterInterface &filter, GVLayer &layer)>;
    static void setNewFilterDefaults(NewFilterDefaults hook);

    // The layer filters palette for the current layer (or its selected mask).
    void showLayerFilters();

    // ---- Plug-in filters ----
    // Runs the plug-in on the current layer (layer mode) or its image (image mode). An image-mode
    // filter that is not a file action becomes the last filter, titled after the item.
    void callFilter(const std::shared_ptr<GVPluginInvoker> &invoker, const QString &itemTitle);

    // ---- Last Filter ----
    // The most recent filter, a recorded layer-filter chain or a plug-in, runs again.
    void callLastFilter();
    // The title of the "Last Filter" item: the plug-in's title, or the localised name of a
    // one-filter chain, else "Last Filter". Enabled when there is something to repeat.
    static QString lastFilterTitle();
    static bool hasLastFilter();
    // Forgets the last plug-in filter (the chain memory lives with the filter palette).
    static void clearLastFilterSettings();
    // The plug-in filter's title without a trailing "..." and then a trailing "…".
    static QString lastFilterNameFromTitle(QString title);

    // ---- Filters by name ----
    void callFilterWithName(const QString &name);
    void applyFilterToLayerWithSelection(const ci::CIFilterPtr &filter);
    void applyImageToLayer(const ci::CIImagePtr &image);
    ci::CIImagePtr compositedImageFromFilterWithSelect(const ci::CIImagePtr &image);

    // ---- Replaying a saved-parameter list ----
    // The transform of a saved "NSAffineTransform" input: translation as fractions of the start
    // extent, scale, skew (degrees, as a tangent), then rotation by 360 − r degrees.
    static QTransform transformFromSavedParameters(const QVariantMap &saved, const QRectF &startExtent);
    // The value a saved input gives its filter (none for classes not handled).
    static QVariant valueFromSavedParameter(const QString &attributeClass, const QVariant &saved);
    // Replays a list whose first element is skipped and whose others describe one filter each.
    void replaySavedParameterList(const QVariantList &list);

private:
    std::shared_ptr<GVLayer> currentLayerOrMask() const;

    GVFilterCommandsHost *host_;
    // The layer's cut-out image held by a running replay with a selection.
    ci::CIImagePtr replayCutOut_;
};
