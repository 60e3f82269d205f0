/*
 * Keeps the per-thread stack behind the drawing state: push and pop change it, currentContext
 * reads its last entry, and no lock is needed because no two threads share a stack.
 */
#include "layers/GVDrawingContext.h"

#include <stdexcept>

std::vector<std::shared_ptr<GVDrawingContext>> &GVDrawingContext::currentThreadStack() {
    // Lives as long as the thread.
    thread_local std::vector<std::shared_ptr<GVDrawingContext>> stack;
    return stack;
}

std::shared_ptr<GVDrawingContext> GVDrawingContext::currentContext() {
    auto &stack = currentThreadStack();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<GVDrawingContext> GVDrawingContext::push() {
    auto &stack = currentThreadStack();
    // Starting from a copy, nested drawing inherits the outer settings, and its own changes go
    // with the pop.
    auto context = stack.empty() ? std::make_shared<GVDrawingContext>() : stack.back()->copy();
    stack.push_back(context);
    return context;
}

void GVDrawingContext::pop() {
    auto &stack = currentThreadStack();
    if (stack.empty()) throw std::logic_error("GVDrawingContext: pop without a matching push");
    stack.pop_back();
}
