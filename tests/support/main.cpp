// The tests' entry: every test program runs against its own Xvfb.
#include "xvfb.h"

#include <gtest/gtest.h>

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
    testing::AddGlobalTestEnvironment(new xvfb_environment);
    return RUN_ALL_TESTS();
}
