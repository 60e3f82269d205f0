/*
 * Sends a prompt and an optional image to the service as JSON and turns the reply into either an
 * image or an error. A request passes through the address check, the body and the post; the first
 * step that fails sets the error and ends the run. The reply is searched for base64 image data in
 * the expected place first, then everywhere. The outcome is kept in the client, which the response
 * block receives, so key, prompt and image must be set before the request.
 */
#include "commandbar/KLNanoBanana.h"

#include "foundation/GVAlertPanels.h"
#include "foundation/GVImageConversions.h"
#include "foundation/KLBitmapContext.h"
#include "foundation/KLDispatch.h"
#include "ns/UserDefaults.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Also the measure for endpoint: a configured address on another host than this one needs the
// user's consent.
const QString defaultURL = QStringLiteral(
    "https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-flash-image-preview:generateContent");

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

// The part of an object that holds image data, when it does.
std::optional<QByteArray> imageDataOfPart(const QJsonObject &part) {
    // Both spellings of the type are understood; with both present "mime_type" wins.
    const QJsonValue type = part.contains(QLatin1String("mime_type")) ? part.value(QLatin1String("mime_type"))
                                                                      : part.value(QLatin1String("mimeType"));
    const QJsonValue data = part.value(QLatin1String("data"));
    if (!type.isString() || !type.toString().toLower().startsWith(QLatin1String("image/")) ||
        !data.isString())
        return std::nullopt;
    return DecodeBase64String(data);
}

} // namespace

std::optional<QByteArray> DecodeBase64String(const QJsonValue &value) {
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    // Characters outside Latin-1 become question marks here, which the filter below drops.
    QByteArray text = value.toString().toLatin1();
    // Unknown characters (line breaks, blanks) are skipped; the rest must decode.
    text.removeIf([](char c) {
        return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                 c == '/' || c == '=');
    });
    // After the filter, what is left to fail is the structure, such as misplaced padding. A text
    // of line breaks alone ends up empty and counts as no data.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

// Searches depth first: an "inlineData" member, then the object itself, then its members. A part
// {"inline_data": {"mime_type": "image/png", "data": …}} fails the first two tests and is found
// when the member walk enters "inline_data" and tests that object itself.
std::optional<QByteArray> KLFindFirstImageData(const QJsonValue &value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (const QJsonValue inline_ = object.value(QLatin1String("inlineData")); inline_.isObject())
            if (auto data = imageDataOfPart(inline_.toObject())) return data;
        if (auto data = imageDataOfPart(object)) return data;
        // QJsonObject iterates in key order, so "first" among members means first by name, not by
        // place in the reply.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto data = KLFindFirstImageData(it.value())) return data;
        return std::nullopt;
    }
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            if (auto data = KLFindFirstImageData(element)) return data;
    }
    return std::nullopt;
}

// Clients must be owned by a shared_ptr, because the request and callFinish use shared_from_this.
std::shared_ptr<KLNanoBanana> KLNanoBanana::create() {
    return std::shared_ptr<KLNanoBanana>(new KLNanoBanana);
}

QString KLNanoBanana::defaultEndpoint() {
    return defaultURL;
}

// Returned by reference so that the question can be replaced. The default one counts only the
// answer 1, its "Send" button, as consent.
std::function<bool(const QString &)> &KLNanoBanana::confirmHost() {
    static std::function<bool(const QString &)> confirm = [](const QString &host) {
        return GVRunAlertPanel(
                   QStringLiteral("Send your key to %1?").arg(host),
                   QStringLiteral("The generative image service address was changed in the preferences "
                                  "to %1. Your API key and the image go to that host.")
                       .arg(host),
                   QStringLiteral("Send"), QStringLiteral("Cancel")) == 1;
    };
    return confirm;
}

// Created at the first request, shared by the later ones and kept until the process ends.
QNetworkAccessManager &KLNanoBanana::networkAccessManager() {
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

void KLNanoBanana::fail(const QString &domain, long long code, const QString &description) {
    error_ = ns::Error(domain, code, description);
}

// Decides where the key may go. Without a configured address the default is used and nothing is
// asked; otherwise the address must pass the scheme test and then, on a foreign host, the
// question. Nothing is returned when either fails, with the reason in `error` if given.
std::optional<QUrl> KLNanoBanana::endpoint(ns::Error *error) const {
    const QString configured =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("nanoBananaAPIURL"));
    if (configured.isEmpty()) return QUrl(defaultURL);
    const QUrl url(configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The key travels in a header, so plain http is accepted only where it does not leave the
    // machine.
    const bool accepted =
        url.isValid() && !url.host().isEmpty() &&
        (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())));
    // User name, password and query are cut from the address in the message, since they may hold
    // secrets.
    if (!accepted) {
        if (error)
            *error = ns::Error(
                ErrorDomain, AddressRefused,
                QStringLiteral("The service address %1 was refused: only https addresses are accepted.")
                    .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return std::nullopt;
    }
    // Only hosts are compared: another path or model on the default host passes unasked, while a
    // loopback host is asked about like a foreign one. An empty confirmHost counts as a refusal.
    if (url.host().compare(QUrl(defaultURL).host(), Qt::CaseInsensitive) != 0 &&
        !(confirmHost() && confirmHost()(url.host()))) {
        if (error)
            *error = ns::Error(ErrorDomain, HostNotConfirmed,
                               QStringLiteral("Sending the key to %1 was not confirmed.").arg(url.host()));
        return std::nullopt;
    }
    return url;
}

// Builds {"contents": [{"parts": […]}]} with the prompt as first part and the image, if set, as
// second. An image that cannot be encoded fails the request instead of being left out, so the
// service never gets the prompt alone in its place.
std::optional<QByteArray> KLNanoBanana::requestBody(ns::Error *error) const {
    QJsonArray parts{QJsonObject{{QStringLiteral("text"), prompt_}}};
    if (reqImage_) {
        const QByteArray png = KLImageDataFromImageRefWithType(reqImage_, QStringLiteral("public.png"), {});
        if (png.isEmpty()) {
            if (error)
                *error = ns::Error(ErrorDomain, InvalidRequest,
                                   QStringLiteral("Could not create PNG Data from image"));
            return std::nullopt;
        }
        const QByteArray base64 = png.toBase64();
        if (base64.isEmpty()) {
            if (error)
                *error = ns::Error(ErrorDomain, InvalidRequest,
                                   QStringLiteral("Could not Base64 data from image"));
            return std::nullopt;
        }
        parts.append(QJsonObject{{QStringLiteral("inline_data"),
                                  QJsonObject{{QStringLiteral("mime_type"), QStringLiteral("image/png")},
                                              {QStringLiteral("data"), QString::fromLatin1(base64)}}}});
    }
    const QJsonObject body{
        {QStringLiteral("contents"), QJsonArray{QJsonObject{{QStringLiteral("parts"), parts}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void KLNanoBanana::requestWithResponseBlock(ResponseBlock block) {
    // Only null counts as missing; an empty key or prompt is sent. With both missing the prompt is
    // named. The block is called directly here, on the calling thread, and is not stored.
    if (apiKey_.isNull() || prompt_.isNull()) {
        fail(ErrorDomain, InvalidRequest,
             prompt_.isNull() ? QStringLiteral("Missing Prompt") : QStringLiteral("Missing API Key"));
        if (block) block(*this);
        return;
    }
    // Stored before the checks, because their failures are reported through callFinish too.
    finishBlock_ = std::move(block);
    ns::Error failure;
    // May wait for the user's consent, and comes before the body so that a refused address costs
    // no image encoding.
    const std::optional<QUrl> url = endpoint(&failure);
    if (!url) {
        error_ = failure;
        callFinish();
        return;
    }
    const std::optional<QByteArray> body = requestBody(&failure);
    if (!body) {
        error_ = failure;
        callFinish();
        return;
    }
    QNetworkRequest request(*url);
    // Sent as a header, which keeps the key out of the address.
    request.setRawHeader("x-goog-api-key", apiKey_.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = networkAccessManager().post(request, *body);
    // The reply keeps the client alive until it has been handled.
    std::shared_ptr<KLNanoBanana> self = shared_from_this();
    QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The status is tested first because Qt also sets a reply error for HTTP failures. A 403
        // is thus reported as "HTTP 403" in the service's domain; a lost connection has no status
        // and falls to the next branch.
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            self->fail(ServiceErrorDomain, status.toInt(), QStringLiteral("HTTP %1").arg(status.toInt()));
        } else if (reply->error() != QNetworkReply::NoError) {
            self->fail(QStringLiteral("QNetworkReply"), reply->error(), reply->errorString());
        } else {
            self->handleResponseBody(reply->readAll());
        }
        self->callFinish();
    });
}

// Leaves with either the image or an error set, which the block relies on to tell success from
// failure.
void KLNanoBanana::handleResponseBody(const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(QStringLiteral("QJsonParseError"), parseError.error, parseError.errorString());
        return;
    }
    const QJsonValue top = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    std::optional<QByteArray> data;
    // Looks through the candidates in order and stops at the first with image data, so one that
    // holds only text is passed over.
    if (document.isObject() && document.object().value(QLatin1String("candidates")).isArray())
        for (const QJsonValue &candidate : document.object().value(QLatin1String("candidates")).toArray()) {
            if (!candidate.isObject()) continue;
            const QJsonValue content = candidate.toObject().value(QLatin1String("content"));
            if (content.isObject())
                data = KLFindFirstImageData(content.toObject().value(QLatin1String("parts")));
            if (data) break;
        }
    // Falls back to the whole reply, top-level arrays included, when the usual path holds no
    // image.
    if (!data) data = KLFindFirstImageData(top);
    if (!data) {
        fail(ServiceErrorDomain, NoImageData, QStringLiteral("No base64 image data found in response."));
        return;
    }
    cg::ImageRef image = KLCreateImageFromData(*data);
    if (!image) {
        // Found but not an image: an error, so that the caller does not end with neither.
        fail(ServiceErrorDomain, ImageUnreadable,
             QStringLiteral("The image in the response could not be read."));
        return;
    }
    resImage_ = image;
    // Clears an error of an earlier request on the same client, so that success never shows both.
    error_.reset();
}

// Waits until the block has run on the main thread. The client is held by `self` meanwhile, so it
// outlives the block even if the block drops the last other reference.
void KLNanoBanana::callFinish() {
    if (!finishBlock_) return;
    std::shared_ptr<KLNanoBanana> self = shared_from_this();
    KJSDispatchSyncOnMainThread([self] {
        if (self->finishBlock_) self->finishBlock_(*self);
    });
}
