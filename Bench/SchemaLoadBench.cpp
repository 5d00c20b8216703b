// Loading a schema against the floor of one pass over its bytes: both start from the same text in
// memory and read it through an std::istringstream made in the timed loop.
#include "BenchCorpus.h"

#include "Format/Ifc/Def/Schema/ExpressParser.h"
#include "Format/Ifc/Def/Schema/ExpressTokenizer.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"

#include <benchmark/benchmark.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

void counters(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// pStepStreamRead with the host's creation callable: reading, resolution and every WHERE clause parsed.
void SchemaLoad(benchmark::State& state, const std::string& name) {
    const std::string& text = ifcbench::schemaText(name);
    const std::size_t before = ifcbench::heapInUse();
    auto probe = ifcbench::loadSchema(text);
    // The objects' own memory is mapped apart from the heap.
    const std::size_t modelBytes = ifcbench::heapInUse() - before + probe->arenaBytes();
    probe.reset();
    for (auto _ : state) {
        auto schema = ifcbench::loadSchema(text);
        benchmark::DoNotOptimize(schema.get());
        state.PauseTiming();
        schema.reset();
        state.ResumeTiming();
    }
    counters(state, text);
    state.counters["model_MB"] = static_cast<double>(modelBytes) / 1e6;
}

// The floor: every line of the same bytes into one string, as the reader's loop gets them.
void SchemaGetlineFloor(benchmark::State& state, const std::string& name) {
    const std::string& text = ifcbench::schemaText(name);
    for (auto _ : state) {
        std::istringstream stream{std::string(text)};
        std::string line;
        std::size_t lines = 0;
        while (std::getline(stream, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(line.data());
    }
    counters(state, text);
}

// The share of a load spent on rules: tokenizing and parsing every WHERE clause over its lines, as the
// clause does, against the loaded schema.
void SchemaWhereRules(benchmark::State& state, const std::string& name) {
    const SchemaPset& schema = ifcbench::sharedSchema(name);
    std::vector<std::span<const std::string>> clauses;
    for (const auto& [upper, object] : schema.objects) {
        const schema::Where* where = nullptr;
        if (const auto* entity = dynamic_cast<const schema::Entity*>(object.get()))
            where = entity->pWhere.get();
        else if (const auto* type = dynamic_cast<const schema::Type*>(object.get()))
            where = type->pWhere.get();
        if (!where)
            continue;
        clauses.emplace_back(where->lines);
    }
    std::size_t parsed = 0;
    for (auto _ : state) {
        for (const std::span<const std::string> lines : clauses) {
            std::vector<schema::WhereRule> rules;
            try {
                schema::ExpressTokenizer tokenizer(lines);
                schema::ExpressParser parser(tokenizer, schema);
                while (parser.parseRule(rules)) {
                }
            } catch (const schema::ExpressParser::SyntaxError&) {
            }
            parsed += rules.size();
            benchmark::DoNotOptimize(rules.data());
        }
    }
    state.counters["clauses"] = static_cast<double>(clauses.size());
    state.counters["rules"] = static_cast<double>(parsed / state.iterations());
}

// Freeing a loaded model, per declaration, for the schema's declarations once and eight times over
// (the same body repeated under one SCHEMA line): the cost of a free should grow with the size alone.
void SchemaFree(benchmark::State& state, int copies) {
    const std::string& text = ifcbench::schemaText("IFC4X3_ADD2");
    const std::size_t bodyStart = text.find('\n', text.find("SCHEMA ")) + 1;
    const std::size_t bodyEnd = text.rfind("END_SCHEMA");
    std::string repeated = "SCHEMA IFC4X3_ADD2;\n";
    for (int i = 0; i < copies; ++i)
        repeated.append(text, bodyStart, bodyEnd - bodyStart);
    repeated += "END_SCHEMA;\n";
    std::size_t declarations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto schema = ifcbench::loadSchema(repeated);
        declarations = schema->objects.size() + schema->dataTypes.size();
        state.ResumeTiming();
        schema.reset();
    }
    state.counters["declarations"] = static_cast<double>(declarations);
    state.counters["per_declaration"] =
        benchmark::Counter(static_cast<double>(declarations),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(SchemaLoad, IFC2X3, std::string("IFC2X3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaLoad, IFC4, std::string("IFC4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaLoad, IFC4X3_ADD2, std::string("IFC4X3_ADD2"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaFree, x1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaFree, x8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaGetlineFloor, IFC2X3, std::string("IFC2X3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaGetlineFloor, IFC4, std::string("IFC4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaGetlineFloor, IFC4X3_ADD2, std::string("IFC4X3_ADD2"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaWhereRules, IFC2X3, std::string("IFC2X3"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaWhereRules, IFC4, std::string("IFC4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SchemaWhereRules, IFC4X3_ADD2, std::string("IFC4X3_ADD2"))->Unit(benchmark::kMillisecond);

} // namespace
