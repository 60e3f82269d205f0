#pragma once

#include "foundation/GVActionLabel.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "ns/Slider.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class GVLayer;
class GVZaredaFilter;
class GVZaredaFilterViewController;
class GVActionLabel;
class QLineEdit;
class QWidget;
namespace ci {
class CIFilter;
}
namespace ns {
class PopUpButton;
class Slider;
} // namespace ns

// The row of one input of a layer filter in the filter palette. The value is never kept here: the
// row reads the entry's image filter, writes every change through the working layer's undoable
// setter (setStyleChainValue) and follows every change, whatever its source, by observing its input
// key on the image filter. Members build their controls in loadView. Main thread.
class GVZaredaAttributeViewController : public QObject {
    Q_OBJECT
public:
    using Maker = std::function<std::unique_ptr<GVZaredaAttributeViewController>(
        const QVariantMap &attributes, const QString &key)>;
    // The attribute editor classes by name, for the input's "GVInputKeyControllerClassName".
    static void registerClass(const QString &className, Maker maker);
    static bool hasClass(const QString &className);
    // A new editor of the named class; none for an unknown name or a class that cannot serve the input.
    static std::unique_ptr<GVZaredaAttributeViewController>
    controllerForClassName(const QString &className, const QVariantMap &attributes, const QString &key);

    GVZaredaAttributeViewController(const QVariantMap &attributes, const QString &key);
    ~GVZaredaAttributeViewController() override;

    virtual QString className() const = 0;
    QString attributeKey() const { return attributeKey_; }
    const QVariantMap &attributeDictionary() const { return attributes_; }
    GVZaredaFilterViewController *filterController() const { return filterController_; }
    void setFilterController(GVZaredaFilterViewController *controller) { filterController_ = controller; }
    // The row; made by loadView.
    QWidget *view() const { return view_; }
    GVActionLabel *attributeTitle() const { return attributeTitle_; }
    // A view for the filter's header line instead of a row (none here).
    virtual QWidget *headerView() const { return nullptr; }

    // Builds the row, shows the current value and starts observing it.
    virtual void loadView();
    // Stops every observation.
    virtual void cleanup();
    std::shared_ptr<GVLayer> workingLayer() const;
    std::shared_ptr<ci::CIFilter> cifilter() const;
    // Puts the input back to what a new filter of this kind gets on this canvas (double click on the title).
    Q_INVOKABLE void resetValue(QObject *sender = nullptr);

    // The row title of an attribute dictionary: its display name (or "Unknown") with ":".
    static QString titleForAttributes(const QVariantMap &attributes);

protected:
    // Writes the value through the working layer (one undoable change).
    void writeValue(const QVariant &value);
    // Observes the input key; the refresh runs with the stored value after every change.
    void observeValue(std::function<void(const QVariant &value)> refresh);
    QVariant currentValue() const;
    // The filter name of the entry's image filter.
    QString filterName() const;
    // One gesture on the slider (press to release) becomes one undo step.
    void groupSliderGesture(ns::Slider *slider, bool *dragging);

    QWidget *view_ = nullptr;
    QPointer<GVActionLabel> attributeTitle_;

private:
    QVariantMap attributes_;
    QString attributeKey_;
    GVZaredaFilterViewController *filterController_ = nullptr;
    std::vector<quint64> filterObserverTokens_;
};

// Numbers (scalars, distances, integers without menus): a slider and a number field, shown as a
// percentage, in degrees, without a unit or in pixels by the input and the filter.
class GVZaredaAttributeScalarViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributeScalarViewController"); }
    void loadView() override;

    ns::Slider *slider() const { return slider_; }
    QLineEdit *textField() const { return textField_; }
    bool shouldMultiplyPercentage() const { return shouldMultiplyPercentage_; }
    bool shouldFloorSliderInputs() const { return shouldFloorSliderInputs_; }
    double pm() const { return pm_; }
    QString unit() const { return unit_; }

    void sliderDidChange(double value);
    void textFieldDidChange();
    // The display rules of the filter and key.
    bool filterShouldHaveEmptyScalarMeasurement(const QString &filterName) const;
    bool filterShouldUsePercentageMeasurementAndMultiply(const QString &filterName);
    bool filterShouldUseDegreeMeasurement(const QString &filterName) const;
    // The field's text for a stored value.
    QString fieldText(double value) const;

private:
    void refresh(const QVariant &value);
    QPointer<ns::Slider> slider_;
    QPointer<QLineEdit> textField_;
    bool shouldFloorSliderInputs_ = false;
    bool shouldMultiplyPercentage_ = false;
    bool isInteger_ = false;
    double pm_ = 100;
    double fieldMin_ = -1e300, fieldMax_ = 1e300;
    QString unit_;
    bool dragging_ = false;
};

// Angles stored in radians, shown in whole degrees.
class GVZaredaAttributeAngleViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributeAngleViewController"); }
    void loadView() override;
    ns::Slider *slider() const { return slider_; }
    QLineEdit *textField() const { return textField_; }

private:
    void refresh(const QVariant &value);
    QPointer<ns::Slider> slider_;
    QPointer<QLineEdit> textField_;
    double fieldMin_ = -1e300, fieldMax_ = 1e300;
    bool dragging_ = false;
};

// Integer inputs with "GVMenuOptions" (the value is the item index) or "GVMenuOptionsAndValues"
// (title, value pairs; the value is the item tag).
class GVZaredaAttributePopupViewController : public GVZaredaAttributeViewController {
    Q_OBJECT
public:
    using GVZaredaAttributeViewController::GVZaredaAttributeViewController;
    QString className() const override { return QStringLiteral("GVZaredaAttributePopupViewController"); }
    void loadView() override;
    ns::PopUpButton *popUpButton() const { return popUpButton_; }
    bool hasValues() const { return hasValues_; }
    void optionDidChangeAction();

protected:
    void select(const QVariant &value);
    QPointer<ns::PopUpButton> popUpButton_;
    bool hasValues_ = false;
};

// Blend-mode inputs ("GVUsesBlendMenu" without a type): the tool palette's list of blend modes, the
// value being the mode's number (the item's tag). While the menu is open each highlighted mode is
// shown on the canvas at once without an undo step; closing without a choice puts the mode from
// before back, and a choice is one change from it.
class GVZaredaAttributeBlendModePopupViewController : public GVZaredaAttributePopupViewController,
                                                      public ns::MenuDelegate {
    Q_OBJECT
public:
    using GVZaredaAttributePopupViewController::GVZaredaAttributePopupViewController;
    ~GVZaredaAttributeBlendModePopupViewController() override;
    QString className() const override {
        return QStringLiteral("GVZaredaAttributeBlendModePopupViewController");
    }
    void loadView() override;
    void cleanup() override;

    // ---- ns::MenuDelegate ----
    void menuWillOpen(ns::Menu *menu) override;
    void menuDidClose(ns::Menu *menu) override;
    void menuWillHighlightItem(ns::Menu *menu, ns::MenuItem *item) override;

private:
    void preview(const QVariant &mode);
    QVariant valueBeforeMenu_;
    bool previewed_ = false;
    bool menuOpen_ = false;
};

// Registers the attribute editor classes by name (start-up and tests).
void GVRegisterZaredaAttributeClasses();
