/*
 * Turns the corpus on disk into what the benchmarks work on: raw bytes, sorted XML paths and
 * parsed schemas. A schema name passes from sharedSchema to schemaText, which reads the file below
 * dataDir, and the text then goes through loadSchema. Both lookups by name keep their results in
 * function-local static maps with no lock around search and insertion, so they expect calls from
 * one thread at a time.
 */
#include "BenchCorpus.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace ifcbench {

std::filesystem::path dataDir() {
    // A variable that is set but empty counts as unset and falls through to the default.
    if (const char* env = std::getenv("IFC_DATA_DIR"); env && *env)
        return env;
    return IFC_BENCH_DEFAULT_DATA_DIR;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

std::vector<std::filesystem::path> xmlFilesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

const std::string& schemaText(const std::string& name) {
    static std::map<std::string, std::string> texts;
    auto found = texts.find(name);
    if (found == texts.end())
        found = texts.emplace(name, readFile(dataDir() / "express" / (name + ".exp"))).first;
    // Map nodes do not move on insertion, so references handed out earlier survive the loading of
    // further names.
    return found->second;
}

std::unique_ptr<qel::ifc::def::SchemaPset> loadSchema(std::string_view text) {
    std::istringstream stream{std::string(text)};
    auto* schema = qel::ifc::def::schema::pStepStreamRead(
        stream,
        [](std::istream& in, const std::string& line, std::uint64_t at) -> qel::ifc::def::schema::Schema* {
            return new qel::ifc::def::SchemaPset(in, line, at);
        });
    // The downcast holds because the creation callable above makes nothing but SchemaPset objects.
    return std::unique_ptr<qel::ifc::def::SchemaPset>(static_cast<qel::ifc::def::SchemaPset*>(schema));
}

const qel::ifc::def::SchemaPset& sharedSchema(const std::string& name) {
    static std::map<std::string, std::unique_ptr<qel::ifc::def::SchemaPset>> schemas;
    auto found = schemas.find(name);
    if (found == schemas.end()) {
        auto schema = loadSchema(schemaText(name));
        // Throwing before the emplace leaves no null entry behind, so a later call tries the load
        // again.
        if (!schema)
            throw std::runtime_error("no schema in " + name + ".exp");
        found = schemas.emplace(name, std::move(schema)).first;
    }
    return *found->second;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace ifcbench
