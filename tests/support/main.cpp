// The tests' entry: every test program runs against its own Xvfb, on the SDL
// runtime it was asked for, and says which one that is.
#include "runtime.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
class xvfb_environment : public testing::Environment {
public:
    void SetUp() override
    {
        printf("%s\n", describe_runtime().c_str());
        ASSERT_TRUE(on_asked_runtime());
        start_xvfb();
    }
    void TearDown() override { stop_xvfb(); }
};
} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new xvfb_environment);
    return RUN_ALL_TESTS();
}
