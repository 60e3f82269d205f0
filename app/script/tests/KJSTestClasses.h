#pragma once

#include "ns/ObjectRuntime.h"

#include <QString>
#include <atomic>

// The test registry: small classes besides the platform ones.
struct KJSTestThing {
    QString title;
    int setTitleCalls = 0;
    double width = 0;
};
struct KJSTestSubThing : KJSTestThing {};
// An object with no plain script or JSON form (as an image is).
struct KJSTestImage {};

// A structure of an int and a double, as C lays it out (the double at offset 8, size 16).
struct KJSTestIntDouble {
    int i;
    double d;
};

void KJSRegisterTestClasses();
// How many times the C function that reads the structure ran, and what it read last.
extern std::atomic<int> KJSTestReadCount;
extern std::atomic<int> KJSTestLastInt;
extern std::atomic<double> KJSTestLastDouble;
