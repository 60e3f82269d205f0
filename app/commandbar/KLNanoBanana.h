#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One request to the outside generative image service: a text prompt, optionally with one image, sent
// with the user's key; the first image of the answer comes back. One client serves one request and
// reports through error() and firstResponseImage() and one block, run exactly once: at once on a
// validation failure, otherwise on the main thread when the answer is in. The key goes only into its
// header: it is never logged, shown or stored by the client.
//
// The address is the built-in one unless the preference "nanoBananaAPIURL" names another: only https
// is accepted (plain http only on a loopback address), and the user confirms a host other than the
// built-in one before the key is sent there. Main thread.
class KLNanoBanana : public std::enable_shared_from_this<KLNanoBanana> {
public:
    using ResponseBlock = std::function<void(KLNanoBanana &client)>;

    static constexpr const char *ErrorDomain = "NB";
    static constexpr const char *ServiceErrorDomain = "GeminiImageGen";
    enum ErrorCode {
        // The validation failures (no prompt, no key, no PNG, no Base64) share the service's code 1.
        InvalidRequest = 1,
        AddressRefused = 2,
        HostNotConfirmed = 3,
    };
    enum ServiceErrorCode { NoImageData = -1, ImageUnreadable = -2 };

    static std::shared_ptr<KLNanoBanana> create();
    static QString defaultEndpoint();

    // A null key is missing; an empty one is sent as it is.
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString &key) { apiKey_ = key; }
    QString prompt() const { return prompt_; }
    void setPrompt(const QString &prompt) { prompt_ = prompt; }
    const std::optional<ns::Error> &error() const { return error_; }
    void setError(std::optional<ns::Error> error) { error_ = std::move(error); }
    cg::ImageRef reqImage() const { return reqImage_; }
    void setRequestImage(const cg::ImageRef &image) { reqImage_ = image; }
    void setReqImage(const cg::ImageRef &image) { reqImage_ = image; }
    cg::ImageRef resImage() const { return resImage_; }
    void setResImage(const cg::ImageRef &image) { resImage_ = image; }
    cg::ImageRef firstResponseImage() const { return resImage_; }
    const ResponseBlock &finishBlock() const { return finishBlock_; }
    void setFinishBlock(ResponseBlock block) { finishBlock_ = std::move(block); }

    // Validates, builds and sends the request; returns before the answer arrives, except on the
    // validation failures, where the block has already run.
    void requestWithResponseBlock(ResponseBlock block);
    // Runs the stored block with the client on the main thread (inline when already there).
    void callFinish();

    // The request's JSON body: the text part, then the PNG of the image when there is one.
    std::optional<QByteArray> requestBody(ns::Error *error) const;
    // Where the request goes, or nothing (with the reason) when the address is refused or the user
    // did not confirm it.
    std::optional<QUrl> endpoint(ns::Error *error) const;
    // Reads an answer's body: the image, or the error it gives.
    void handleResponseBody(const QByteArray &body);

    // Asks whether the key may be sent to the host; the default is an alert.
    static std::function<bool(const QString &host)> &confirmHost();
    static QNetworkAccessManager &networkAccessManager();

private:
    KLNanoBanana() = default;
    void fail(const QString &domain, long long code, const QString &description);

    QString apiKey_;
    QString prompt_;
    std::optional<ns::Error> error_;
    cg::ImageRef reqImage_;
    cg::ImageRef resImage_;
    ResponseBlock finishBlock_;
};

// The first image data of a parsed answer: an "inlineData" part (or the object itself) whose
// "mime_type" or "mimeType" begins with "image/" in any case and whose "data" is Base64; depth first,
// in the order of the answer. Nothing when there is none.
std::optional<QByteArray> KLFindFirstImageData(const QJsonValue &value);
// The Base64 decoding of a non-empty string, skipping line breaks, blanks and other unknown
// characters; nothing for anything else or text that does not decode.
std::optional<QByteArray> DecodeBase64String(const QJsonValue &value);
