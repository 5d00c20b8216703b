// Reading, checking and collecting every IFC4 property and quantity set, against the floor of parsing
// the same files with pugixml alone. Both sides either read the files from disk in the timed loop or
// parse the same bytes read beforehand.
#include "BenchCorpus.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

const std::vector<std::filesystem::path>& ifc4Files() {
    static const auto files = ifcbench::xmlFilesUnder(ifcbench::dataDir() / "psd" / "IFC4");
    return files;
}

// Holds the texts in the order of ifc4Files. The memory benchmarks take this reference before
// their loops, which keeps the disk reads out of the measured time.
const std::vector<std::string>& ifc4Texts() {
    static const auto texts = [] {
        std::vector<std::string> out;
        for (const auto& file : ifc4Files())
            out.push_back(ifcbench::readFile(file));
        return out;
    }();
    return texts;
}

// The set of a parsed definition file, checked and added; what a host does per file.
void collect(const qel::xml::Document& doc, const schema::Schema& schema, SchemaPropertySetDefinitions& defs,
             std::size_t& accepted) {
    const auto root = doc.documentElement();
    if (!root)
        return;
    xml::XmlSetErrors errors;
    // Stays null for a root element of another kind, and such a file is then passed over without
    // being counted.
    std::unique_ptr<xml::SetDef> set;
    if (root->tagName() == "PropertySetDef")
        set = std::make_unique<pset::PropertySetDef>(*root, errors);
    else if (root->tagName() == "QtoSetDef")
        set = std::make_unique<qto::QuantitySetDef>(*root, errors);
    // Ownership of the set goes into the call, so the set must not be used afterwards. The same
    // errors object serves construction and adding, and is dropped with the file.
    if (set && defs.xmlSetAdd(schema, std::move(set), errors))
        ++accepted;
}

void finish(benchmark::State& state, std::size_t accepted) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ifc4Files().size()));
    state.counters["files"] = static_cast<double>(ifc4Files().size());
    // The benchmarks sum over all iterations, so the division gives the count of a single pass:
    // 1200 accepted over 3 iterations shows 400. For the pugixml floors the same counter holds the
    // files that parsed.
    state.counters["accepted"] = static_cast<double>(accepted / state.iterations());
}

void DefinitionsCollectDisk(benchmark::State& state) {
    // Fetched ahead of the loop so that loading the schema is not part of the measurement.
    const schema::Schema& schema = ifcbench::sharedSchema("IFC4");
    std::size_t accepted = 0;
    for (auto _ : state) {
        // A fresh collection per iteration, so no pass meets the sets added by the one before. Its
        // destruction at the end of the body is timed as well.
        SchemaPropertySetDefinitions defs;
        for (const auto& file : ifc4Files()) {
            qel::xml::Document doc;
            if (doc.loadFile(file))
                collect(doc, schema, defs, accepted);
        }
        benchmark::DoNotOptimize(defs.setsByName.size());
    }
    finish(state, accepted);
}

void DefinitionsPugixmlFloorDisk(benchmark::State& state) {
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const auto& file : ifc4Files()) {
            pugi::xml_document doc;
            if (doc.load_file(file.c_str()))
                ++parsed;
            // Using the first node keeps the parse result observable, so the optimizer cannot drop
            // the work.
            benchmark::DoNotOptimize(doc.first_child().internal_object());
        }
    }
    finish(state, parsed);
}

void DefinitionsCollectMemory(benchmark::State& state) {
    const schema::Schema& schema = ifcbench::sharedSchema("IFC4");
    const auto& texts = ifc4Texts();
    std::size_t accepted = 0;
    for (auto _ : state) {
        SchemaPropertySetDefinitions defs;
        for (const std::string& text : texts) {
            qel::xml::Document doc;
            if (doc.loadString(text))
                collect(doc, schema, defs, accepted);
        }
        // Reads the size of the finished collection to keep the collecting observable.
        benchmark::DoNotOptimize(defs.setsByName.size());
    }
    finish(state, accepted);
}

void DefinitionsPugixmlFloorMemory(benchmark::State& state) {
    const auto& texts = ifc4Texts();
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            pugi::xml_document doc;
            // load_buffer leaves the caller's bytes unchanged, unlike pugixml's in-place variant,
            // so the same texts can be parsed again in each iteration.
            if (doc.load_buffer(text.data(), text.size()))
                ++parsed;
            benchmark::DoNotOptimize(doc.first_child().internal_object());
        }
    }
    finish(state, parsed);
}

// The names pair each collector with its floor, so a benchmark filter such as IFC4/memory runs
// both sides of one comparison.
BENCHMARK(DefinitionsCollectDisk)->Name("DefinitionsCollect/IFC4/disk")->Unit(benchmark::kMillisecond);
BENCHMARK(DefinitionsPugixmlFloorDisk)
    ->Name("DefinitionsPugixmlFloor/IFC4/disk")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DefinitionsCollectMemory)->Name("DefinitionsCollect/IFC4/memory")->Unit(benchmark::kMillisecond);
BENCHMARK(DefinitionsPugixmlFloorMemory)
    ->Name("DefinitionsPugixmlFloor/IFC4/memory")
    ->Unit(benchmark::kMillisecond);

} // namespace
