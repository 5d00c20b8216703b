// The whole-process floor of `ifcpset info`: a process that only reads the schema file line by line
// with std::getline, as the load does, and prints the number of lines.
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ifc-getline-floor FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    std::string line;
    std::size_t lines = 0;
    while (std::getline(in, line))
        ++lines;
    std::cout << lines << '\n';
    return 0;
}
