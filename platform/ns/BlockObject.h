#pragma once

#include "ns/ObjectRuntime.h"

#include <QByteArray>
#include <functional>
#include <memory>

// A native block: a callable that carries its type signature in the platform's alphabet (return
// type, then the block itself as '@?', then the arguments: "v@?i" for a block of one int). Its call
// address is a libffi closure made once for the signature; calling that address with the block as
// the first argument hands the remaining arguments to the callable. Blocks cross the bridge as Id of
// the class "NSBlock".
namespace ns {

class BlockObject {
public:
    // The callable receives the address of the result (as many bytes as the return type) and the
    // addresses of the arguments, the block itself excluded.
    using Callable = std::function<void(void *result, void **arguments)>;

    static std::shared_ptr<BlockObject> make(QByteArray signature, Callable callable);
    ~BlockObject();
    BlockObject(const BlockObject &) = delete;
    BlockObject &operator=(const BlockObject &) = delete;

    const QByteArray &signature() const { return signature_; }
    // The closure's address, or null when the signature has a type libffi cannot describe here.
    void *callAddress() const { return code_; }
    void call(void *result, void **arguments) const { callable_(result, arguments); }

private:
    BlockObject(QByteArray signature, Callable callable);
    struct Closure;
    QByteArray signature_;
    Callable callable_;
    std::unique_ptr<Closure> closure_;
    void *code_ = nullptr;
};

} // namespace ns
