#pragma once

#include "script/KJSValue.h"

// Script functions run on the main thread or in the background; installed in every runtime as the
// global DispatchQueue. The synchronous forms return after the function ran; the waiting thread's
// hold on the runtime passes to the thread that runs it for that time.
class KJSDispatch {
public:
    static void syncOnMain(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &runtime);
    static void asyncOnMain(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &runtime);
    static void syncOnBackground(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &runtime);
    static void asyncOnBackground(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &runtime);
};

// Walks a list with a script function (element, index, list); the walk never stops early.
void KJSArrayForEach(const QVariantList &list, const KJSValuePtr &function,
                     const std::shared_ptr<KJSRuntime> &runtime);
