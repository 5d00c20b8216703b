// The whole-process floor of `ifcpset check`: a process that only parses the *.xml files under the
// folders it is given (in path order, one thread) with pugixml and prints how many parsed.
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : fs::recursive_directory_iterator(argv[i]))
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::size_t parsed = 0;
    for (const auto& file : files) {
        pugi::xml_document document;
        parsed += document.load_file(file.c_str()) ? 1 : 0;
    }
    std::cout << parsed << " of " << files.size() << '\n';
    return parsed == files.size() ? 0 : 1;
}
