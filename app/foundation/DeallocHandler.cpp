/*
 * Calls the held block at destruction unless it is empty, and prints the address in hexadecimal.
 */
#include "foundation/DeallocHandler.h"

DeallocHandler::~DeallocHandler() {
    if (theBlock_) theBlock_();
}

QString DeallocHandler::description() const {
    return QStringLiteral("<DeallocHandler: 0x%1> %2").arg(quintptr(this), 0, 16).arg(desc_);
}
