/*
 * Sends one scripted edit per image, each with the same options map built from the action's
 * parameters. The two controls write "anchor" and "opacity" into the parameters, awakeFromNib
 * copies the stored values back into the controls, and a run reads the parameters alone. Opacity
 * is stored as a fraction from 0 to 1 while the slider counts in percent. Script errors are logged
 * and do not reach the error argument.
 */
#include "DKAWatermarkImages.h"

#include "DKAppleScript.h"
#include "DKGrabber.h"

#include "ns/Log.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSlider>
#include <QWidget>

// The path comes first here and the options second, matching the list that runWithInput builds for
// each file.
const QString DKAWatermarkImages::ScriptSource =
    editAndSaveScript(QStringLiteral("inputFile, watermarkOptions"),
                      QStringLiteral("autom watermark options watermarkOptions"));

const QStringList DKAWatermarkImages::AnchorNames = {
    QStringLiteral("Bottom Center"), QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right"),
    QStringLiteral("Middle Center"), QStringLiteral("Middle Left"), QStringLiteral("Middle Right"),
    QStringLiteral("Top Center"),    QStringLiteral("Top Left"),    QStringLiteral("Top Right")};

namespace {
// Shared by the menu and the run, so a menu nobody has touched shows the anchor that the run will
// use.
const QString kDefaultAnchor = QStringLiteral("Middle Center");
}

QWidget *DKAWatermarkImages::makeView(QWidget *parent) {
    auto *view = new QWidget(parent);
    auto *layout = new QFormLayout(view);
    anchorButton = new QComboBox(view);
    opacitySlider = new QSlider(Qt::Horizontal, view);
    opacitySlider->setRange(0, 100);
    layout->addRow(QStringLiteral("Anchor:"), anchorButton);
    layout->addRow(QStringLiteral("Opacity:"), opacitySlider);
    // activated fires for a person's choice and not for setCurrentIndex, so filling the menu in
    // awakeFromNib does not write an anchor.
    QObject::connect(anchorButton, &QComboBox::activated, view, [this] {
        mutableParameters().insert(QStringLiteral("anchor"), anchorButton->currentText());
    });
    // valueChanged also fires when code moves the slider, which is why awakeFromNib blocks it. A
    // slider at 35 is stored as 0.35.
    QObject::connect(opacitySlider, &QSlider::valueChanged, view, [this](int value) {
        mutableParameters().insert(QStringLiteral("opacity"), float(value) / 100.0f);
    });
    return view;
}

void DKAWatermarkImages::awakeFromNib() {
    if (anchorButton) {
        anchorButton->clear();
        anchorButton->addItems(AnchorNames);
        // An anchor that is not in AnchorNames gives the index -1, which leaves the menu with
        // nothing selected.
        anchorButton->setCurrentIndex(int(
            AnchorNames.indexOf(parameters().value(QStringLiteral("anchor"), kDefaultAnchor).toString())));
    }
    // Done outside the check for the slider, so the default is stored even when no view was made.
    if (!parameters().contains(QStringLiteral("opacity")))
        mutableParameters().insert(QStringLiteral("opacity"), 1.0f);
    if (opacitySlider) {
        // Without the blocker, setValue would write the whole percent back into the parameter: a
        // stored 0.355 shows as 35 and would become 0.35.
        const QSignalBlocker blocker(opacitySlider);
        opacitySlider->setValue(int(parameters().value(QStringLiteral("opacity")).toDouble() * 100));
    }
    DKBundleAction::awakeFromNib();
}

QStringList DKAWatermarkImages::filesToHandle(const QStringList &input) {
    // A folder is opened up only when it is the sole input; among several inputs it passes through
    // as it is.
    if (input.size() != 1 || !QFileInfo(input.first()).isDir()) return input;
    const QDir folder(input.first());
    QStringList files;
    // One level, hidden entries included, by name.
    for (const QFileInfo &entry : folder.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        files << entry.filePath();
    // An empty folder gives an empty list, and the run then has no file to handle.
    return files;
}

QStringList DKAWatermarkImages::runWithInput(const QStringList &input, DKActionError *) {
    const QVariant watermarkFile = parameters().value(QStringLiteral("watermarkFile"));
    const QString anchor = parameters().value(QStringLiteral("anchor"), kDefaultAnchor).toString();
    // The editor is handed the watermark file first (it reads only files it was given).
    DKGrabber::sandPumpPath(watermarkFile.toString());
    const QVariant opacity = parameters().value(QStringLiteral("opacity"));
    const QStringList files = filesToHandle(input);
    if (!watermarkFile.isValid() || watermarkFile.toString().isEmpty()) return input;
    QVariantMap options{{QStringLiteral("watermarkFile"), watermarkFile.toString()},
                        {QStringLiteral("anchor"), anchor}};
    // Without a stored opacity the key is left out of the options, whereas the anchor has a
    // default and is sent each time.
    if (opacity.isValid()) options.insert(QStringLiteral("opacity"), opacity);
    callHandlerForEachPath(
        ScriptSource, files,
        [&](const QString &path) {
            return QVariantList{path, options};
        },
        [](const DKScriptError &error) {
            ns::log(QStringLiteral("%1 (%2)").arg(error.message).arg(error.number));
        });
    // A folder is handed on as the folder, not as the entries that were handled.
    return input;
}
