#pragma once

#include "ns/AttributedString.h"

#include <QTextDocument>
#include <QUrl>
#include <functional>
#include <optional>

namespace ns {

// A text document that never loads a resource: images, style sheets and links named by the HTML are
// answered with nothing, so parsing outside HTML reads no file and no network. Each request is
// reported to the observer, when one is set (for tests).
class NoResourceTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;
    using ResourceObserver = std::function<void(int type, const QUrl &url)>;
    static void setResourceRequestObserver(ResourceObserver observer);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// HTML (UTF-8) and Markdown (CommonMark) as attributed text, run by run: fonts from the families,
// sizes (12 points when none), weights and slants through the font lists; foreground colours,
// underlines, letter spacing as kern, super- and subscript as baseline offsets; each block's alignment,
// margins and indent as its paragraph style. Images and other embedded objects are left out. Nothing
// when the source yields no characters.
std::optional<AttributedString> attributedStringFromHTML(const QByteArray &utf8);
std::optional<AttributedString> attributedStringFromMarkdown(const QString &markdown);
AttributedString attributedStringFromTextDocument(const QTextDocument &document);

} // namespace ns
