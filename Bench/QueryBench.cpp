// Queries a host makes per element of a model, against IFC4 with its standard sets registered.
#include "BenchCorpus.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/PropertyNameSearcher.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelXml.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

// IFC4 with every IFC4 definition file registered as its standard sets, once per process.
const SchemaPset& ifc4WithSets() {
    // The static reference makes the lambda run on the first call only, so the three benchmarks
    // that need the sets share one registration. The reference stays valid because sharedSchema
    // keeps the object in a static map.
    static const SchemaPset& schema = [&]() -> const SchemaPset& {
        const SchemaPset& loaded = ifcbench::sharedSchema("IFC4");
        SchemaPropertySetDefinitions defs;
        for (const auto& file : ifcbench::xmlFilesUnder(ifcbench::dataDir() / "psd" / "IFC4")) {
            qel::xml::Document doc;
            // A file that does not load is left out, and the rest are still registered.
            if (!doc.loadFile(file))
                continue;
            const auto root = doc.documentElement();
            xml::XmlSetErrors errors;
            std::unique_ptr<xml::SetDef> set;
            if (root && root->tagName() == "PropertySetDef")
                set = std::make_unique<pset::PropertySetDef>(*root, errors);
            else if (root && root->tagName() == "QtoSetDef")
                set = std::make_unique<qto::QuantitySetDef>(*root, errors);
            // The result and the errors are ignored, since this is setup; the sets_found and typed
            // counters show what the queries get from it.
            if (set)
                defs.xmlSetAdd(loaded, std::move(set), errors);
        }
        // The sets go to the process-wide instance under this key, not into the const schema. This
        // has to happen before the first query that is to see them.
        SchemaContextAndPropertySetDefinitions::instance().addPropertySets({"IFC4", true}, std::move(defs));
        return loaded;
    }();
    return schema;
}

// Seconds per item, shown beside the time of the whole pass.
void perItem(benchmark::State& state, const char* counter, std::size_t items) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
    // The rate flag multiplies the items by the iterations and divides by the time, and the invert
    // flag turns that into seconds per item. With 1000 items, 10 iterations and 0.02 s, 10000 /
    // 0.02 is 500000 per second, shown as 2 microseconds.
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(items),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every entity of the schema, in the order of its objects.
std::vector<const schema::Entity*> entitiesOf(const SchemaPset& schema) {
    // The pointers are borrowed from the schema's objects and are valid only as long as the schema
    // lives.
    std::vector<const schema::Entity*> entities;
    for (const auto& [upper, object] : schema.objects)
        if (object->objectType == schema::ObjectBase::Type::eEntity)
            if (const auto* entity = dynamic_cast<const schema::Entity*>(object.get()))
                entities.push_back(entity);
    return entities;
}

void SetsAllToEntity(benchmark::State& state) {
    const SchemaPset& schema = ifc4WithSets();
    // Collected before the loop, so that walking the objects and casting them is not timed.
    const auto entities = entitiesOf(schema);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const schema::Entity* entity : entities) {
            const auto sets = schema.getXmlSetsAllToEntity(*entity, true);
            // Summed over all iterations and divided by their number at the end: 3 passes finding
            // 5000 sets each give 15000 / 3 = 5000.
            found += sets.size();
            benchmark::DoNotOptimize(sets.data());
        }
    }
    perItem(state, "per_entity", entities.size());
    state.counters["entities"] = static_cast<double>(entities.size());
    state.counters["sets_found"] = static_cast<double>(found / state.iterations());
}

// The question an application asks per element: every entity once, without a predefined type.
void ApplicableSets(benchmark::State& state) {
    const SchemaPset& schema = ifc4WithSets();
    const auto entities = entitiesOf(schema);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const schema::Entity* entity : entities) {
            const auto sets = schema.getApplicableSets(*entity);
            // Counts the entries of the result's sets member, so sets_found here can be compared
            // with that of SetsAllToEntity.
            found += sets.sets.size();
            benchmark::DoNotOptimize(sets.sets.data());
        }
    }
    perItem(state, "per_entity", entities.size());
    state.counters["entities"] = static_cast<double>(entities.size());
    state.counters["sets_found"] = static_cast<double>(found / state.iterations());
}

void FindPropertyTypeName(benchmark::State& state) {
    const SchemaPset& schema = ifc4WithSets();
    // Builds each query string up front in the form set name, dot, property or quantity name, so
    // the concatenation stays out of the timed loop. A set that is neither a property set nor a
    // quantity set adds no names.
    std::vector<std::string> names;
    for (const xml::SetDef* set : schema.getStandardDefinitions()->getXmlSets()) {
        if (const auto* psetDef = dynamic_cast<const pset::PropertySetDef*>(set))
            for (const auto& property : psetDef->propertyDefs)
                names.push_back(set->name + '.' + property->name);
        if (const auto* qtoDef = dynamic_cast<const qto::QuantitySetDef*>(set))
            for (const auto& quantity : qtoDef->quantityDefs)
                names.push_back(set->name + '.' + quantity->name);
    }
    std::size_t typed = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            const auto type = qel::ifc::findPropertyTypeName(name, schema);
            // A name without a type is still timed but adds 0, so typed falls below names by the
            // number of names left unresolved.
            typed += type.has_value();
            benchmark::DoNotOptimize(type);
        }
    }
    perItem(state, "per_name", names.size());
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["typed"] = static_cast<double>(typed / state.iterations());
}

void ObjectFromName(benchmark::State& state) {
    // Takes the plain shared schema, as this lookup is measured without registering any property
    // sets first.
    const SchemaPset& schema = ifcbench::sharedSchema("IFC4");
    std::vector<std::string> names;
    for (const auto& [upper, object] : schema.objects)
        names.push_back(object->name);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            const auto* object = schema.pObjectFromName(name);
            found += object != nullptr;
            benchmark::DoNotOptimize(object);
        }
    }
    perItem(state, "per_name", names.size());
    state.counters["names"] = static_cast<double>(names.size());
    state.counters["found"] = static_cast<double>(found / state.iterations());
}

// The unit applies to the time of a whole pass over the entities or names; the cost of one item is
// in the per_entity and per_name counters.
BENCHMARK(SetsAllToEntity)->Name("SetsAllToEntity/IFC4")->Unit(benchmark::kMicrosecond);
BENCHMARK(ApplicableSets)->Name("ApplicableSets/IFC4")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindPropertyTypeName)->Name("FindPropertyTypeName/IFC4")->Unit(benchmark::kMicrosecond);
BENCHMARK(ObjectFromName)->Name("ObjectFromName/IFC4")->Unit(benchmark::kMicrosecond);

} // namespace
