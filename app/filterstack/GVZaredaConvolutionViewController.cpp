/*
 * Builds the editing row for a 5 × 5 convolution kernel and keeps it in step with the image filter
 * in both directions. An edit leaves a control through its action, goes through write into the
 * working layer, and comes back through the value observers, which fill the controls again from
 * the stored inputs. The preset menu takes the same path, so the controls need no separate update
 * after a preset is chosen. layoutRows must run before the accessors return controls, and cleanup
 * ends the observations that layoutRows started.
 */
#include "filterstack/GVZaredaConvolutionViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "ci/CIFilter.h"
#include "ci/CIFilterObservation.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVLayer.h"
#include "ns/Menu.h"
#include "ns/PopUpButton.h"
#include "window/KLPaletteNumberTextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kMatrix = QStringLiteral("inputMatrixString");
const QString kScale = QStringLiteral("inputScale");
const QString kBias = QStringLiteral("inputBias");
const QString kIncludeAlpha = QStringLiteral("inputIncludeAlpha");

// A number as the presets store it: whole numbers as integers, others as doubles.
QVariant presetNumber(double v) {
    // The cast drops the fraction, so only a whole number survives the comparison: 9 is stored as
    // the integer 9, while 0.5 becomes 0, differs and stays a double.
    if (v == double(qint64(v))) return QVariant(qlonglong(v));
    return QVariant(v);
}
} // namespace

const std::array<GVZaredaConvolutionViewController::Preset, 14> &
GVZaredaConvolutionViewController::presets() {
    // Each matrix string holds 25 weights, row by row, with exactly one space between them,
    // because loadMatrix splits on single spaces and assigns by position. In the blur rows the
    // scale equals the sum of the weights, for example 3 + 2 + 1 + 2 + 3 = 11 for the horizontal
    // one; keep that relation when changing a blur.
    static const std::array<Preset, 14> table{{
        {"Sharpen", "0 0 0 0 0 0 0 -1 0 0 0 -1 5 -1 0 0 0 -1 0 0 0 0 0 0 0", 1, 0},
        {"3x3 Mean Blur", "0 0 0 0 0 0 1 1 1 0 0 1 1 1 0 0 1 1 1 0 0 0 0 0 0", 9, 0},
        {"5x5 Mean Blur", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 25, 0},
        {"3x3 Gaussian Blur", "0 0 0 0 0 0 1 2 1 0 0 2 4 2 0 0 1 2 1 0 0 0 0 0 0", 16, 0},
        {"5x5 Gaussian Blur", "1 4 7 4 1 4 16 26 16 4 7 26 41 26 7 4 16 26 16 4 1 4 7 4 1", 273, 0},
        {"Horizontal Blur", "0 0 0 0 0 0 0 0 0 0 3 2 1 2 3 0 0 0 0 0 0 0 0 0 0", 11, 0},
        {"Vertical Blur", "0 0 3 0 0 0 0 2 0 0 0 0 1 0 0 0 0 2 0 0 0 0 3 0 0", 11, 0},
        {"Color Emboss", "0 0 0 0 0 0 -2 -1 0 0 0 -1 1 1 0 0 0 1 2 0 0 0 0 0 0", 1, 0},
        {"Horizontal Emboss", "0 0 0 0 0 0 0 -1 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0", 1, 0.5},
        {"Tile Emboss", "0 0 0 0 0 0 -1 0 1 0 0 0 0 0 0 0 -1 0 1 0 0 0 0 0 0", 2, 0.5},
        {"Sobel A", "0 0 0 0 0 0 1 0 -1 0 0 2 1 -2 0 0 1 0 -1 0 0 0 0 0 0", 1, 0},
        {"Sobel B", "0 0 0 0 0 0 1 2 1 0 0 0 1 0 0 0 -1 -2 -1 0 0 0 0 0 0", 1, 0},
        {"Edge Detector", "0 0 0 0 0 0 -1 -1 -1 0 0 -1 8 -1 0 0 -1 -1 -1 0 0 0 0 0 0", 1, 0},
        {"Glowfish", "0 0 0 0 0 0 0 0 0 0 -2 0 1 0 2 0 0 -1 0 0 0 0 0 0 0", 1, 0},
    }};
    return table;
}

std::shared_ptr<GVZaredaFilterViewController>
GVZaredaConvolutionViewController::filterViewControllerWithFilter(
    const std::shared_ptr<GVZaredaFilter> &filter, GVZaredaViewController *palette) {
    return makeEditor<GVZaredaConvolutionViewController>(filter, palette);
}

GVZaredaConvolutionViewController::~GVZaredaConvolutionViewController() {
    // The qualified name makes plain that this class's version runs, as virtual calls in a
    // destructor do not reach subclasses. An earlier cleanup does no harm here, since the token
    // list is then already empty.
    GVZaredaConvolutionViewController::cleanup();
}

std::vector<KLPaletteNumberTextField *> GVZaredaConvolutionViewController::matrixFields() const {
    std::vector<KLPaletteNumberTextField *> fields;
    for (const auto &f : matrix_)
        fields.push_back(f.data());
    return fields;
}

void GVZaredaConvolutionViewController::layoutRows() {
    auto *content = new QWidget(rowsView());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(22, 4, 12, 4);
    column->setSpacing(4);
    auto *grid = new QGridLayout;
    grid->setSpacing(3);
    for (int i = 0; i < 25; ++i) {
        auto *field = new KLPaletteNumberTextField(content);
        field->setFixedWidth(44);
        field->setAlignment(Qt::AlignCenter);
        // Index 7 gives the letter a + 1 and the number 7 % 5 + 1, so the field is named b3 and
        // sits in grid row 1, column 2, both counted from 0.
        field->setObjectName(QStringLiteral("%1%2").arg(QChar(u'a' + i / 5)).arg(i % 5 + 1));
        auto formatter = std::make_shared<KLFloatFormatter>();
        formatter->numberOfDecimalPlaces = 0;
        formatter->setMinimum(-1000.0);
        formatter->setMaximum(1000.0);
        // The range is given to the field as well as to its formatter; change both together or the
        // two limits disagree.
        field->minFloat = -1000;
        field->maxFloat = 1000;
        field->setFormatter(formatter);
        field->setTarget(this);
        field->setAction(QStringLiteral("convolutionFieldDidChange:"));
        grid->addWidget(field, i / 5, i % 5);
        matrix_[size_t(i)] = field;
    }
    column->addLayout(grid);
    // Scale and bias share this set-up and differ only in their action. They show three decimals,
    // unlike the whole-number weights, because presets need values such as a bias of 0.5.
    auto numberField = [content](const QString &action) {
        auto *field = new KLPaletteNumberTextField(content);
        field->setFixedWidth(60);
        auto formatter = std::make_shared<KLFloatFormatter>();
        formatter->numberOfDecimalPlaces = 3;
        formatter->setMinimum(-1000.0);
        formatter->setMaximum(1000.0);
        field->minFloat = -1000;
        field->maxFloat = 1000;
        field->setFormatter(formatter);
        field->setAction(action);
        return field;
    };
    scaleField_ = numberField(QStringLiteral("scaleChanged:"));
    biasField_ = numberField(QStringLiteral("biasChanged:"));
    scaleField_->setTarget(this);
    biasField_->setTarget(this);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(new QLabel(KLLocalizedString("Scale:"), content));
    numbers->addWidget(scaleField_);
    numbers->addWidget(new QLabel(KLLocalizedString("Bias:"), content));
    numbers->addWidget(biasField_);
    numbers->addStretch();
    column->addLayout(numbers);
    auto *bottom = new QHBoxLayout;
    includeAlphaCheckbox_ = new QCheckBox(KLLocalizedString("Include Alpha"), content);
    presetsPopup_ = new ns::PopUpButton(content);
    bottom->addWidget(includeAlphaCheckbox_);
    bottom->addStretch();
    bottom->addWidget(presetsPopup_);
    column->addLayout(bottom);
    content->setFixedHeight(content->sizeHint().height());
    placeRow(content);

    const ci::CIFilterPtr cifilter = filter()->cifilter();
    if (cifilter) {
        // The observers hold a weak pointer, so a callback that arrives after the editor is gone
        // does nothing.
        QPointer<GVZaredaConvolutionViewController> self(this);
        auto observe = [&](const QString &key, void (GVZaredaConvolutionViewController::*refresh)()) {
            filterObserverTokens_.push_back(
                ci::addValueObserverForKey(*cifilter, key, [self, refresh](ci::CIFilter &, const QString &) {
                    if (self) (self.data()->*refresh)();
                }));
        };
        observe(kMatrix, &GVZaredaConvolutionViewController::loadMatrix);
        // Bias, scale and include-alpha share one refresh that reads all three again, so it does
        // not matter which of them changed.
        observe(kBias, &GVZaredaConvolutionViewController::showScaleBiasAndAlpha);
        observe(kScale, &GVZaredaConvolutionViewController::showScaleBiasAndAlpha);
        observe(kIncludeAlpha, &GVZaredaConvolutionViewController::showScaleBiasAndAlpha);
    }
    // The first fill is done by hand, because the observers report only later changes.
    loadMatrix();
    loadPresets();
    showScaleBiasAndAlpha();
    // The clicked signal comes from the user alone. setChecked does not emit it, so showing a
    // stored value cannot write that value back as a new edit.
    connect(includeAlphaCheckbox_, &QCheckBox::clicked, this, [this] { includeAlphaChanged(); });
}

void GVZaredaConvolutionViewController::showScaleBiasAndAlpha() {
    const ci::CIFilterPtr cifilter = filter()->cifilter();
    if (!cifilter) return;
    if (scaleField_) scaleField_->setDoubleValue(cifilter->valueForKey(kScale).toDouble());
    if (biasField_) biasField_->setDoubleValue(cifilter->valueForKey(kBias).toDouble());
    if (includeAlphaCheckbox_)
        includeAlphaCheckbox_->setChecked(cifilter->valueForKey(kIncludeAlpha).toBool());
}

void GVZaredaConvolutionViewController::cleanup() {
    // Tokens are removed one by one and then forgotten, which keeps a second call from removing
    // them again.
    for (quint64 token : filterObserverTokens_)
        ci::removeValueObserver(token);
    filterObserverTokens_.clear();
    GVZaredaFilterViewController::cleanup();
}

QString GVZaredaConvolutionViewController::vectorString() const {
    QString text;
    // An empty or missing field still contributes an entry. If a2 is blank between 1 and 3, the
    // text starts "1 0 3"; leaving the entry out would move every later weight one cell to the
    // left.
    for (const auto &field : matrix_) {
        // The shown form: what the field's formatter makes of the typed text.
        QString entry = field ? field->text().trimmed() : QString();
        // The typed text goes through the formatter so that the stored matrix matches what the
        // field displays, not the raw keystrokes.
        if (field && !entry.isEmpty() && field->formatter())
            entry = field->formatter()->stringForObjectValue(field->objectValue()).trimmed();
        if (entry.isEmpty()) entry = QStringLiteral("0");
        text += entry + QLatin1Char(' ');
    }
    return text.trimmed();
}

void GVZaredaConvolutionViewController::loadMatrix() {
    const ci::CIFilterPtr cifilter = filter()->cifilter();
    if (!cifilter) return;
    // split keeps empty parts, so two spaces in a row would produce an empty entry and shift the
    // weights behind it. vectorString and the presets write single spaces for this reason.
    const QStringList entries = cifilter->valueForKey(kMatrix).toString().split(QLatin1Char(' '));
    for (qsizetype i = 0; i < qsizetype(matrix_.size()) && i < entries.size(); ++i)
        if (matrix_[size_t(i)]) matrix_[size_t(i)]->setStringValue(entries[i]);
}

void GVZaredaConvolutionViewController::loadPresets() {
    if (!presetsPopup_) return;
    // The old connection goes first. Without this, calling loadPresets again would connect a
    // second time, and one choice would apply the preset twice.
    presetsPopup_->disconnect(this);
    connect(presetsPopup_, &ns::PopUpButton::activated, this, [this](ns::MenuItem *) { loadPreset(); });
    presetsPopup_->removeAllItems();
    // The heading item carries no represented object, which is how loadPreset tells it from a
    // preset and ignores it.
    presetsPopup_->addItemWithTitle(KLLocalizedString("Presets"));
    for (const Preset &preset : presets())
        if (ns::MenuItem *item = presetsPopup_->addItemWithTitle(QString::fromLatin1(preset.title)))
            item->setRepresentedObject(QVariantMap{{kMatrix, QString::fromLatin1(preset.matrix)},
                                                   {kScale, presetNumber(preset.scale)},
                                                   {kBias, presetNumber(preset.bias)},
                                                   {kIncludeAlpha, false}});
}

void GVZaredaConvolutionViewController::write(const QVariant &value, const QString &key) {
    // Without a working layer the edit is dropped, and the control keeps what the user entered
    // until the next refresh.
    if (auto layer = workingLayer()) layer->setStyleChainValue(value, key, filter());
}

void GVZaredaConvolutionViewController::convolutionFieldDidChange(QObject *) {
    // The whole matrix is one input, so changing a single weight writes all 25.
    write(vectorString(), kMatrix);
}

void GVZaredaConvolutionViewController::scaleChanged(QObject *) {
    if (scaleField_) write(scaleField_->doubleValue(), kScale);
}

void GVZaredaConvolutionViewController::biasChanged(QObject *) {
    if (biasField_) write(biasField_->doubleValue(), kBias);
}

void GVZaredaConvolutionViewController::includeAlphaChanged(QObject *) {
    if (includeAlphaCheckbox_) write(QVariant(includeAlphaCheckbox_->isChecked() ? 1 : 0), kIncludeAlpha);
}

void GVZaredaConvolutionViewController::loadPreset(QObject *) {
    ns::MenuItem *item = presetsPopup_ ? presetsPopup_->selectedItem() : nullptr;
    // A missing menu, no selection and the heading all end up as an empty map here, and nothing is
    // written.
    const QVariantMap values = item ? item->representedObject().toMap() : QVariantMap();
    if (values.isEmpty()) return;
    // The map uses the filter's own input keys, so its values can be written as they are. Each is
    // a separate write, and the observers refresh the controls along the way.
    for (const QString &key : {kMatrix, kScale, kBias, kIncludeAlpha})
        if (values.contains(key)) write(values.value(key), key);
}
