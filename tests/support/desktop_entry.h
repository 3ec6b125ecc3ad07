// A freedesktop .desktop entry, read as a desktop's launcher reads it: the
// keys of its [Desktop Entry] group, its Exec= command line split into words
// (quoting undone, field codes dropped) and that command found on a PATH.
#pragma once

#include <map>
#include <string>
#include <vector>

struct desktop_entry {
    std::map<std::string, std::string> keys; // of the [Desktop Entry] group
    bool read = false;                       // false: no such file, or no such group

    std::string value(const std::string &key) const
    {
        const auto k = keys.find(key);
        return k == keys.end() ? std::string() : k->second;
    }
};

desktop_entry read_desktop_entry(const std::string &path);

// The Exec= value as the words of a command line.
std::vector<std::string> exec_words(const std::string &exec);

// The program a command's first word names, as execvp finds it: the word
// itself if it has a slash, else the first executable file of that name in
// the folders of `path` (a PATH value); empty if none.
std::string find_on_path(const std::string &word, const std::string &path);
