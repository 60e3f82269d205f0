#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The program registers its defaults at launch; the window's tests run against them from the first
// test on, so that no test depends on whether an earlier test registered them.
class ProgramDefaultsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { registerProgramDefaults(); }
};

[[maybe_unused]] ::testing::Environment *const programDefaults =
    ::testing::AddGlobalTestEnvironment(new ProgramDefaultsEnvironment);

} // namespace
