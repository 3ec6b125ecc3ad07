// Reading a .desktop entry as a desktop's launcher does.
#include "desktop_entry.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

// Reads a .desktop file into a map of keys, splits a command line into words and looks a program
// up on a PATH. The three functions share no state: a caller can pass an entry's Exec value to
// exec_words and one of the resulting words to find_on_path. Failure shows in the result: a file
// that cannot be opened gives no keys and `read` false, and a program not found gives an empty
// string.
desktop_entry read_desktop_entry(const std::string &path)
{
    desktop_entry entry;
    std::ifstream in(path);
    bool in_group = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other header closes the group, so the keys of later groups are dropped.
            in_group = line == "[Desktop Entry]";
            entry.read = entry.read || in_group;
            continue;
        }
        const auto eq = line.find('=');
        if (!in_group || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        // A value of spaces alone becomes empty: the search gives npos, and erase then removes it
        // all.
        value.erase(0, value.find_first_not_of(' '));
        // A repeated key keeps its last value.
        entry.keys[key] = value;
    }
    return entry;
}

// For example, `"a b" %f c%%` gives two words, `a b` and `c%`: the dropped %f never sets in_word,
// so the space after it adds nothing.
std::vector<std::string> exec_words(const std::string &exec)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == '"') {
            // The opening quote already starts a word, so that "" counts as an empty argument.
            quoted = in_word = true;
        } else if (c == ' ') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            // A field code (%f, %U, ...) stands for what the desktop passes,
            // here nothing; "%%" is a plain percent sign.
            if (exec[++i] == '%') {
                word += '%';
                in_word = true;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

std::string find_on_path(const std::string &word, const std::string &path)
{
    if (word.find('/') != std::string::npos)
        return word;
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty folder in a PATH means the current one.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + word;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}
