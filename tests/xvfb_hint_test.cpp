// The reason the tests give when their Xvfb does not start, for each cause
// that can be told from outside Xvfb; and that a PATH without Xvfb is seen.
#include "xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct hint_case {
    const char *name;
    xvfb_start_conditions conditions;
    std::vector<std::string> says;     // each must be in the reason
    std::vector<std::string> not_says; // none may be
};

void PrintTo(const hint_case &c, std::ostream *out) { *out << c.name; }

xvfb_start_conditions with(void (*change)(xvfb_start_conditions &))
{
    xvfb_start_conditions c;
    c.socket_folder_exists = true;
    c.xvfb_said = "_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed\n"
                  "(EE) Fatal server error:\n(EE) Cannot establish any listening sockets\n";
    change(c);
    return c;
}

class XvfbHintTest : public testing::TestWithParam<hint_case> {};

TEST_P(XvfbHintTest, NamesTheCause)
{
    const hint_case &c = GetParam();
    const std::string why = why_xvfb_did_not_start(c.conditions);
    for (const auto &s : c.says)
        EXPECT_NE(why.find(s), std::string::npos) << "\"" << s << "\" is not in: " << why;
    for (const auto &s : c.not_says)
        EXPECT_EQ(why.find(s), std::string::npos) << "\"" << s << "\" is in: " << why;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, XvfbHintTest,
    testing::Values(
        hint_case{"NotOnThePath", with([](xvfb_start_conditions &c) { c.on_path = false; }),
                  {"no Xvfb on the PATH", "xvfb package"}, {"chmod", "Xvfb said"}},
        // A root-owned /tmp/.X11-unix of mode 755, as a normal user meets it.
        hint_case{"SocketFolderNotWritable",
                  with([](xvfb_start_conditions &c) {
                      c.socket_folder_writable = false;
                      c.socket_folder_mode = 0755;
                  }),
                  {"/tmp/.X11-unix", "owner 0, mode 755", "chmod 1777 /tmp/.X11-unix"},
                  {"xvfb package"}},
        hint_case{"OtherwiseItsOwnLastLines", with([](xvfb_start_conditions &) {}),
                  {"Xvfb said:", "Cannot establish any listening sockets"},
                  {"xvfb package", "chmod"}},
        // Xvfb makes the folder itself where there is none.
        hint_case{"NoSocketFolderYet",
                  with([](xvfb_start_conditions &c) {
                      c.socket_folder_exists = false;
                      c.socket_folder_writable = false;
                  }),
                  {"Xvfb said:", "Fatal server error"}, {"chmod"}},
        hint_case{"SaidNothing", with([](xvfb_start_conditions &c) { c.xvfb_said = "\n"; }),
                  {"Xvfb said nothing"}, {"chmod", "xvfb package"}}),
    [](const testing::TestParamInfo<hint_case> &c) { return std::string(c.param.name); });

TEST(XvfbStartConditionsTest, APathWithoutXvfbIsSeen)
{
    const char *const path = getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent:/proc", 1);
    const bool found_without = xvfb_start_conditions_now("").on_path;
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(found_without);
}

} // namespace
