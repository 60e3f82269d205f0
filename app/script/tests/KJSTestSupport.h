#pragma once

#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// The tests' setup of the bridge: the registrations app/main.cpp makes, the program's bridge-support
// folder, and a runtime whose reports, printed lines and standard-output lines are collected.
class KJSTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The script's result as a native object (nil when it raised).
    ns::Id evaluate(const QString &script);
    double number(const QString &script);
    QString text(const QString &script);
    // The reason of the last exception reported to the runtime, or empty.
    QString lastReason() const { return reports.isEmpty() ? QString() : reports.last().reason(); }

    KJSRuntime::Ptr runtime;
    QList<KJSNativeException> reports;
    QStringList printed;
    QStringList output;
    QStringList logged;
};
