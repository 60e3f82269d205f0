/*
 * Gives the editor one crop rectangle for all the input files. The view's fields are filled from
 * the parameters and write each later change back to them, so both sources agree once a field has
 * been edited.
 */
#include "DKAImageCropper.h"

#include <QFormLayout>
#include <QSpinBox>
#include <QWidget>
#include <limits>

const QString DKAImageCropper::ScriptSource =
    editAndSaveScript(QStringLiteral("inputFile, cropList"), QStringLiteral("crop rect cropList"));

namespace {
constexpr int kMaximum = 999999999;
}

QWidget *DKAImageCropper::makeView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *layout = new QFormLayout(view);
    // Holds the addresses of the members, so that the loop can store the new boxes in them. The
    // labels are the same words as the parameter keys.
    const std::pair<QSpinBox **, const char *> fields[] = {
        {&xField, "x"}, {&yField, "y"}, {&widthField, "width"}, {&heightField, "height"}};
    for (const auto &[field, key] : fields) {
        *field = new QSpinBox(view);
        layout->addRow(QString::fromLatin1(key), *field);
    }
    return view;
}

void DKAImageCropper::awakeFromNib() {
    // makeView creates the four fields together, so testing one stands for all.
    if (xField) {
        for (QSpinBox *field : {xField, yField})
            field->setRange(std::numeric_limits<int>::min(), kMaximum);
        for (QSpinBox *field : {widthField, heightField})
            field->setRange(1, kMaximum);
        const std::pair<QSpinBox *, const char *> fields[] = {
            {xField, "x"}, {yField, "y"}, {widthField, "width"}, {heightField, "height"}};
        for (const auto &[field, key] : fields) {
            const QString name = QString::fromLatin1(key);
            // The range is already set, so the value is clamped: a missing width reads as 0 and
            // shows as 1. The signal is connected afterwards, so this first value is not written
            // to the parameters.
            field->setValue(parameters().value(name).toInt());
            QObject::connect(field, &QSpinBox::valueChanged, field,
                             [this, name](int value) { mutableParameters().insert(name, value); });
        }
    }
    DKBundleAction::awakeFromNib();
}

QStringList DKAImageCropper::runWithInput(const QStringList &input, DKActionError *) {
    QVariantList rect;
    if (xField) {
        for (QSpinBox *field : {xField, yField, widthField, heightField})
            rect << field->value();
    } else {
        // Without a view no clamping takes place, and a missing key counts as 0.
        for (const char *key : {"x", "y", "width", "height"})
            rect << parameters().value(QString::fromLatin1(key)).toInt();
    }
    callHandlerForEachPath(ScriptSource, input, [&](const QString &path) {
        return QVariantList{path, rect};
    });
    return input;
}
