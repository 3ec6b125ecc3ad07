// The platform the programs under test were built for, as the build says.
#include "target.h"

#include <sstream>

std::string demo_target()
{
    return DEMO_TARGET_NAME;
}

bool on_windows()
{
    return demo_target() == "windows";
}

bool emulated()
{
    return demo_target() != "native";
}

std::vector<std::string> demo_launcher()
{
    std::vector<std::string> words;
    std::istringstream in(DEMO_LAUNCHER);
    for (std::string word; std::getline(in, word, '|');)
        if (!word.empty())
            words.push_back(word);
    return words;
}

std::chrono::milliseconds patience(std::chrono::milliseconds native)
{
    return emulated() ? native * 6 : native;
}

std::string eol()
{
    return on_windows() ? "\r\n" : "\n";
}
