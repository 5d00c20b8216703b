/*
 * Finds the test data folder and reads from it. The environment decides where the data lies and
 * whether it is required, and the folder checks tell whether it is there.
 */
#include "Support/Corpus.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ifctest {

std::filesystem::path dataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("IFC_DATA_DIR"); env && *env)
        return env;
    return IFC_DEFAULT_DATA_DIR;
}

bool haveData() {
    const auto dir = dataDir();
    // With an error code, a missing folder gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_directory(dir / "express", ec) &&
           std::filesystem::is_directory(dir / "psd", ec) &&
           std::filesystem::is_directory(dir / "ifcxml", ec);
}

bool dataRequired() {
    const char* ci = std::getenv("CI");
    const char* req = std::getenv("IFC_REQUIRE_DATA");
    // Any non-empty value counts, even "0".
    return (ci && *ci) || (req && *req);
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& folder,
                                              std::string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension)
            files.push_back(it->path());
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace ifctest
