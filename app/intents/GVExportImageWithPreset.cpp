/*
 * Renders the visible layers of each opened document to a bitmap, encodes it with a stored
 * preset's settings and writes the file. The encoder object supplies default options and the file
 * extension, while the bytes come from the encoding made by the installed factory. A document that
 * yields no bytes adds no file and no result entry, and the run still succeeds. The source
 * document is not saved here.
 */
#include "intents/GVExportImageWithPreset.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVExportEncoding.h"
#include "encoder/KLImageEncoder.h"
#include "export/GVWebExportController.h"
#include "layers/GVLayerFileServices.h"

#include <QDir>
#include <QFileInfo>

const GVAppEnum<GVExportImageReturningAppEnum, 2> &GVExportImageWithPreset::returningValues() {
    static const GVAppEnum<GVExportImageReturningAppEnum, 2> table{
        "Returning",
        {{{GVExportImageReturningAppEnum::original, "original", "Original Image"},
          {GVExportImageReturningAppEnum::exported, "exported", "Exported Image"}}}};
    return table;
}

QStringList GVExportImageWithPreset::suggestedPresetNames() {
    return GVWebExportController::orderedWebExportPresetNames();
}

GVIntentResult GVExportImageWithPreset::perform() {
    if (!inputExportPresetType) return GVIntentResult::success({});
    const QVariantMap presets = GVWebExportController::mutableWebExportPresets();
    if (!presets.contains(*inputExportPresetType)) return GVIntentResult::success({});
    const QVariantMap settings = presets.value(*inputExportPresetType).toMap();
    const QVariant uti = settings.value(KLImageEncodeUTI);
    // A preset whose type entry is absent or not a string is exported as PNG.
    const QString type = uti.typeId() == QMetaType::QString ? uti.toString() : QStringLiteral("public.png");
    const QString folder = inputDestinationPath ? *inputDestinationPath : QDir::tempPath();

    QStringList result;
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        const auto shared = document.sharedDocument();
        // Without a bitmap the export is skipped, but the close at the end of the callback still
        // applies.
        if (cg::BitmapContextRef context =
                document.newContextRefUsingVisibleLayersIncludeShape(true, QColor())) {
            const auto encoder = KLImageEncoder::encoderWithUTI(type);
            QVariantMap options = encoder->options();
            // Inserting replaces existing keys, so the preset wins over the encoder's defaults,
            // and defaults the preset does not mention stay.
            for (auto it = settings.begin(); it != settings.end(); ++it)
                options.insert(it.key(), it.value());
            encoder->setOptions(options);
            QByteArray data;
            // With no factory, or no encoding from it, data stays empty and nothing is written
            // below.
            if (const GVExportEncoderFactory factory = GVInstalledExportEncoderFactory()) {
                if (const auto encoding = factory(shared, options, document.exifPropertiesForSaving()))
                    data = encoding->encode(context, nullptr);
            }
            const QString own = document.filePath();
            // Only the last suffix is dropped, so "a.b.png" gives "a.b".
            const QString base =
                own.isEmpty() ? QStringLiteral("UnknownName") : QFileInfo(own).completeBaseName();
            const QString path =
                folder + QLatin1Char('/') + base + QLatin1Char('.') + encoder->fileExtension();
            if (!data.isEmpty()) {
                ns::Error error;
                if (!GVWriteDataAtomically(data, path, &error)) {
                    // A failed write is only reported as a line of output; that image is left out
                    // of the result and the next one follows.
                    GVIntentWriteLine(QStringLiteral("An unexpected error occurred: ") +
                                      error.localizedDescription());
                } else if (inputImageReturning == GVExportImageReturningAppEnum::exported) {
                    // An unset returning value matches neither branch, so the file is written but
                    // not listed.
                    result << path;
                } else if (inputImageReturning == GVExportImageReturningAppEnum::original && !own.isEmpty()) {
                    result << own;
                }
            }
        }
        // Comes last because the steps above still read the document, and runs whether or not the
        // export worked.
        if (inputCloseAfterExport.value_or(false)) {
            document.close();
            GVDocumentController::gvshared().removeDocument(&document);
        }
    });
    return GVIntentResult::success(result);
}
