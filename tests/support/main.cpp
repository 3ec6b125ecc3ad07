// The tests' entry: every test program runs against its own Xvfb, on the SDL
// runtime it was asked for, and says which one that is.
#include "runtime.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
class xvfb_environment : public testing::Environment {
public:
    void SetUp() override { start_xvfb(); }
    void TearDown() override { stop_xvfb(); }
};
} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // On a runtime other than the one asked for, the program fails before
    // any case runs (a failed set-up of the environment would mark every
    // case skipped instead, which CTest counts as no failure).
    if (!GTEST_FLAG_GET(list_tests)) {
        printf("%s\n", describe_runtime().c_str());
        const testing::AssertionResult on_runtime = on_asked_runtime();
        if (!on_runtime) {
            fprintf(stderr, "%s\n", on_runtime.message());
            return 1;
        }
    }
    testing::AddGlobalTestEnvironment(new xvfb_environment);
    return RUN_ALL_TESTS();
}
