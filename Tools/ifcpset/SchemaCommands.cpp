/*
 * Answers questions about one EXPRESS schema: its counts, one entity, one defined type, or the
 * whole of it as JSON. The four run functions share a frame: an AssertionLog is created first, the
 * schema is loaded while it exists, the result is printed, and the log is reported to stderr. The
 * helpers above them only read the loaded model; pointers such as pSupertype or pUnderlying may be
 * null where a name was not resolved, and the printers say so instead of failing. A type name that
 * is not found leaves by a ToolError, not by a return value.
 */
#include "SchemaCommands.h"

#include "ModelJson.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <utility>

namespace ifcpset {

using namespace qel::ifc::def;
using namespace qel::ifc::def::schema;

namespace {

// Totals over one schema, filled by countsGet and printed by runInfo in either form.
struct SchemaCounts {
    std::size_t types = 0;
    // All six kinds are present from the start, so kinds that do not occur are shown as 0 and the
    // at() calls in runInfo find their keys. The names must match what typeKind returns.
    std::map<std::string, std::size_t> typesByKind{{"simple", 0},    {"enumeration", 0}, {"select", 0},
                                                   {"aggregate", 0}, {"defined", 0},     {"unresolved", 0}};
    std::size_t entities = 0;
    std::size_t abstractEntities = 0;
    std::size_t attributes = 0;
    std::size_t inverseAttributes = 0;
    std::size_t derivedAttributes = 0;
    std::size_t uniqueRules = 0;
    // Clauses and the rules parsed from them are counted apart: a clause of which no rule could be
    // parsed raises this number but not whereRules.
    std::size_t whereClauses = 0;
    std::size_t whereRules = 0;
    std::size_t functions = 0;
    std::size_t rules = 0;
    std::size_t duplicateNames = 0;
};

// What a defined type stands for: another defined type, or the kind of its data type.
std::string typeKind(const Type& type) {
    if (!type.pUnderlying)
        return "unresolved";
    // Looks one step down only: a type defined by another defined type counts as "defined",
    // whatever that one finally stands for.
    if (type.pUnderlying->objectType == ObjectBase::eType)
        return "defined";
    // Guards the static_cast below, which is valid for data types alone.
    if (type.pUnderlying->objectType != ObjectBase::eDataType)
        return "unresolved";
    // There is no default branch: a kind not named here would leave the switch and count as
    // "simple".
    switch (static_cast<const DataTypeBase*>(type.pUnderlying)->kindGet()) {
    case DataKind::eEnumeration:
        return "enumeration";
    case DataKind::eSelect:
        return "select";
    case DataKind::eArray:
    case DataKind::eList:
    case DataKind::eSet:
        return "aggregate";
    case DataKind::eReal:
    case DataKind::eBoolean:
    case DataKind::eInteger:
    case DataKind::eNumber:
    case DataKind::eString:
    case DataKind::eLogical:
    case DataKind::eBinary:
        break;
    }
    return "simple";
}

void vCountWhere(const Where* where, SchemaCounts& counts) {
    // Types and entities without a WHERE clause pass null, so callers need no test of their own.
    if (!where)
        return;
    ++counts.whereClauses;
    counts.whereRules += where->rules.size();
}

SchemaCounts countsGet(const Schema& schema) {
    SchemaCounts counts;
    // Types and entities are told by their class, functions and rules by objectType; an object
    // that is none of these is not counted.
    for (const auto& [upperName, object] : schema.objects) {
        if (const auto* type = dynamic_cast<const Type*>(object.get())) {
            ++counts.types;
            ++counts.typesByKind[typeKind(*type)];
            vCountWhere(type->pWhere.get(), counts);
        } else if (const auto* entity = dynamic_cast<const Entity*>(object.get())) {
            ++counts.entities;
            counts.abstractEntities += entity->abstract ? 1 : 0;
            // Only what the entity itself declares: an attribute inherited by ten subtypes is
            // counted once, at its owner.
            counts.attributes += entity->attributes.size();
            counts.inverseAttributes += entity->inverseAttributes.size();
            counts.derivedAttributes += entity->pDerive ? entity->pDerive->values.size() : 0;
            counts.uniqueRules += entity->pUnique ? entity->pUnique->rules.size() : 0;
            vCountWhere(entity->pWhere.get(), counts);
        } else if (object->objectType == ObjectBase::eFunction) {
            ++counts.functions;
        } else if (object->objectType == ObjectBase::eRule) {
            ++counts.rules;
        }
    }
    // Ten objects under nine names count as one duplicate. The sizes are unsigned, so this relies
    // on objectsByName never holding more than objects.
    counts.duplicateNames = schema.objects.size() - schema.objectsByName.size();
    return counts;
}

std::string joinNames(const std::vector<std::string>& names, std::string_view separator) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += separator;
        text += name;
    }
    // The dash stands for an empty list, so that a line of the output never ends after its label.
    return text.empty() ? "-" : text;
}

// Returns a reference into the schema, which must outlive its use, or throws; callers need no null
// test.
const Type& typeRequire(const Schema& schema, std::string_view name) {
    const auto* object = schema.pObjectFromName(name);
    const auto* type =
        object && object->objectType == ObjectBase::eType ? dynamic_cast<const Type*>(object) : nullptr;
    // The message tells two cases apart: a name that belongs to an entity points to the entity
    // command, anything else gets the hint for names of defined types.
    if (!type)
        throw ToolError(exitFindings, "no defined type '" + std::string(name) + "' in schema " +
                                          schema.schemaName +
                                          (object && object->objectType == ObjectBase::eEntity
                                               ? " ('" + object->name + "' is an entity: ifcpset entity)"
                                               : nameHint(schema, name, ObjectBase::eType)));
    return *type;
}

void vPrintWhere(const Where* where) {
    if (!where)
        return;
    std::cout << "where\n";
    for (const auto& rule : where->rules)
        std::cout << "  " << rule.label << " : " << ruleText(rule) << '\n';
    // The clause has text but no rule came of it; its line count is printed so that it does not
    // look absent.
    if (where->rules.empty())
        std::cout << "  (" << where->lines.size() << " lines, no rule parsed)\n";
}

// Serves explicit and inverse attributes alike. The owner is the entity that declares the
// attribute, which for an inherited one is not the entity asked for: "  IfcRoot.Name : OPTIONAL
// IfcLabel".
std::string attributeLine(const Entity& owner, const AttributeBase& attribute) {
    std::string line = "  " + owner.name + "." + attribute.name + " : ";
    if (attribute.optional)
        line += "OPTIONAL ";
    line += attribute.typeText;
    // An empty chain means that the type named in the text was not found; the text itself is still
    // shown.
    if (attribute.typeChain.empty())
        line += " (unresolved)";
    return line;
}

void vPrintEntity(const Schema& schema, const Entity& entity) {
    // Nearest supertype first and without the entity itself, hence the " < " between the names and
    // the reversal further down.
    const auto chain = supertypeChain(entity);
    std::vector<std::string> supers;
    for (const auto* super : chain)
        supers.push_back(super->name);
    std::vector<std::string> subs;
    for (const auto* sub : entity.subtypes)
        subs.push_back(sub->name);

    std::cout << "ENTITY " << entity.name << " (schema " << schema.schemaName << ")\n"
              << "  abstract    " << (entity.abstract ? "yes" : "no") << '\n'
              << "  supertypes  " << joinNames(supers, " < ") << '\n';
    // The schema names a supertype that was not found. Without this line the entity would look
    // like a root.
    if (!entity.supertypeName.empty() && !entity.pSupertype)
        std::cout << "  unresolved supertype " << entity.supertypeName << '\n';
    std::cout << "  subtypes    " << joinNames(subs, ", ") << '\n';

    // Root first, so that attributes are listed in the order of an instance's attribute list.
    std::vector<const Entity*> owners(chain.rbegin(), chain.rend());
    // The entity comes last, after everything it inherits.
    owners.push_back(&entity);
    std::cout << "attributes\n";
    bool any = false;
    for (const auto* owner : owners)
        for (const auto& attribute : owner->attributes) {
            std::cout << attributeLine(*owner, attribute) << '\n';
            any = true;
        }
    if (!any)
        std::cout << "  -\n";

    bool inverseHeader = false;
    for (const auto* owner : owners)
        for (const auto& inverse : owner->inverseAttributes) {
            // exchange gives back the old value and sets the flag, so the heading is printed once,
            // before the first inverse, and not at all when there is none.
            if (!std::exchange(inverseHeader, true))
                std::cout << "inverse\n";
            std::cout << attributeLine(*owner, inverse) << " FOR " << inverse.forName;
            // Both pointers are needed to name the other side; if either is null, the name after
            // FOR is all that is known.
            if (inverse.pInverted && inverse.pInverted->pEntity)
                std::cout << " -> " << inverse.pInverted->pEntity->name << '.' << inverse.pInverted->name;
            else
                std::cout << " -> (unresolved)";
            std::cout << '\n';
        }

    // From here on only the entity's own declarations are shown, unlike the attributes and
    // inverses above, which include inherited ones.
    if (entity.pDerive && !entity.pDerive->values.empty()) {
        std::cout << "derive\n";
        for (const auto& value : entity.pDerive->values) {
            std::cout << "  " << value.name << " : " << value.expressionText;
            // Printed when the derived value is tied to an attribute whose entity is known, as
            // with a subtype that computes what its supertype stores.
            if (value.attribute && value.attribute->pEntity)
                std::cout << "  (redeclares " << value.attribute->pEntity->name << '.'
                          << value.attribute->name << ')';
            std::cout << '\n';
        }
    }
    if (entity.pUnique && !entity.pUnique->rules.empty()) {
        std::cout << "unique\n";
        for (const auto& rule : entity.pUnique->rules)
            std::cout << "  " << rule.label << " : " << joinNames(rule.attributes, ", ") << '\n';
    }
    vPrintWhere(entity.pWhere.get());
}

void vPrintType(const Schema& schema, const Type& type) {
    std::cout << "TYPE " << type.name << " (schema " << schema.schemaName << ")\n"
              << "  underlying  " << type.underlyingText;
    // Separates a name that was not found from one that leads to another defined type; a plain
    // data type gets no remark.
    if (!type.pUnderlying)
        std::cout << " (unresolved)";
    else if (type.pUnderlying->objectType == ObjectBase::eType)
        std::cout << " (defined type)";
    std::cout << '\n';
    if (type.pDataType) {
        std::cout << "  data type   " << dataTypeText(*type.pDataType) << '\n';
        std::vector<std::string> items;
        // The item list is printed only if the call reports that this data type has names.
        if (type.pDataType->boNamesGet(items))
            std::cout << "  items       " << joinNames(items, ", ") << '\n';
    }
    // The other direction of "underlying": the types defined in terms of this one.
    std::vector<std::string> derived;
    for (const auto* other : type.derivedTypes)
        derived.push_back(other->name);
    std::cout << "  derived     " << joinNames(derived, ", ") << '\n';
    vPrintWhere(type.pWhere.get());
}

} // namespace

int runInfo(const std::filesystem::path& schemaPath, const CommonOptions& options) {
    // Created before the schema is loaded, so that it is there for reports raised while loading.
    AssertionLog log;
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    const auto counts = countsGet(*schema);
    if (options.json) {
        Json byKind = Json::object();
        for (const auto& [kind, count] : counts.typesByKind)
            byKind[kind] = count;
        vPrintJson({{"name", schema->schemaName},
                    {"types", counts.types},
                    {"typesByKind", std::move(byKind)},
                    {"entities", counts.entities},
                    {"abstractEntities", counts.abstractEntities},
                    {"attributes", counts.attributes},
                    {"inverseAttributes", counts.inverseAttributes},
                    {"derivedAttributes", counts.derivedAttributes},
                    {"uniqueRules", counts.uniqueRules},
                    {"whereClauses", counts.whereClauses},
                    {"whereRules", counts.whereRules},
                    {"functions", counts.functions},
                    {"rules", counts.rules},
                    {"duplicateNames", counts.duplicateNames},
                    {"softAssertions", log.toJson()}});
    } else {
        const auto& k = counts.typesByKind;
        std::cout << "schema             " << schema->schemaName << '\n'
                  << "defined types      " << counts.types << " (simple " << k.at("simple")
                  << ", enumeration " << k.at("enumeration") << ", select " << k.at("select")
                  << ", aggregate " << k.at("aggregate") << ", defined " << k.at("defined") << ", unresolved "
                  << k.at("unresolved") << ")\n"
                  << "entities           " << counts.entities << " (abstract " << counts.abstractEntities
                  << ")\n"
                  << "attributes         " << counts.attributes << " explicit, " << counts.inverseAttributes
                  << " inverse, " << counts.derivedAttributes << " derived\n"
                  << "unique rules       " << counts.uniqueRules << '\n'
                  << "WHERE rules        " << counts.whereRules << " parsed, in " << counts.whereClauses
                  << " clauses\n"
                  << "functions          " << counts.functions << '\n'
                  << "rules              " << counts.rules << '\n';
        // Shown just when there is something to tell; the JSON form has the field even at 0.
        if (counts.duplicateNames)
            std::cout << "duplicate names    " << counts.duplicateNames << '\n';
        // Grouped, since one fault in a schema can raise the same report many times.
        std::vector<std::pair<std::pair<std::string, std::string>, std::size_t>> groups;
        for (const auto& record : log.records()) {
            auto key = std::make_pair(record.message, record.function);
            auto at =
                std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
            // The key is moved only here, once the search that compares with it is over.
            if (at == groups.end())
                groups.emplace_back(std::move(key), 1);
            else
                ++at->second;
        }
        // The total before grouping, so it equals the sum of the counts listed below it.
        std::cout << "soft assertions    " << log.records().size() << '\n';
        for (const auto& [key, count] : groups)
            std::cout << "  " << count << " x " << key.first << " [" << key.second << "]\n";
    }
    // Comes after the result and goes to stderr, in the text and the JSON form alike.
    log.vReport(std::cerr, options.quiet);
    return exitOk;
}

int runEntity(const std::filesystem::path& schemaPath, const std::string& name,
              const CommonOptions& options) {
    AssertionLog log;
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    // Reported before the name is looked up, so that trouble in the schema is seen even if the
    // lookup ends the run.
    log.vReport(std::cerr, options.quiet);
    const auto& entity = entityRequire(*schema, name);
    if (!options.json) {
        vPrintEntity(*schema, entity);
        return exitOk;
    }
    // The inherited members go into lists of their own beside what entityJson gives, each marked
    // with the entity that declares it.
    Json out = entityJson(entity);
    const auto chain = supertypeChain(entity);
    Json supers = Json::array();
    for (const auto* super : chain)
        supers.push_back(super->name);
    Json inherited = Json::array();
    Json inheritedInverses = Json::array();
    // Walked from the root down, the same order as in the text form. The entity itself is not in
    // the chain, so its own attributes do not enter these lists.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& attribute : (*it)->attributes) {
            Json item = attributeJson(attribute);
            item["declaredBy"] = (*it)->name;
            inherited.push_back(std::move(item));
        }
        for (const auto& inverse : (*it)->inverseAttributes) {
            Json item = inverseJson(inverse);
            item["declaredBy"] = (*it)->name;
            inheritedInverses.push_back(std::move(item));
        }
    }
    out["schema"] = schema->schemaName;
    out["supertypes"] = std::move(supers);
    out["inheritedAttributes"] = std::move(inherited);
    out["inheritedInverses"] = std::move(inheritedInverses);
    vPrintJson(out);
    return exitOk;
}

int runType(const std::filesystem::path& schemaPath, const std::string& name, const CommonOptions& options) {
    AssertionLog log;
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    // Has to stand before typeRequire, which throws for an unknown name; the reports would
    // otherwise be lost with it.
    log.vReport(std::cerr, options.quiet);
    const auto& type = typeRequire(*schema, name);
    if (options.json) {
        Json out = typeJson(type);
        // Added here because typeJson is given the type alone, not the schema it belongs to.
        out["schema"] = schema->schemaName;
        vPrintJson(out);
    } else {
        vPrintType(*schema, type);
    }
    return exitOk;
}

int runDump(const std::filesystem::path& schemaPath, const CommonOptions& options) {
    AssertionLog log;
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(schemaPath));
    // JSON is the only form of this command, so options.json is not consulted. The log is turned
    // into JSON before the writer starts, so the field holds what was recorded up to the end of
    // loading.
    vSchemaJsonWrite(std::cout, *schema, Json{{"softAssertions", log.toJson()}});
    log.vReport(std::cerr, options.quiet);
    return exitOk;
}

} // namespace ifcpset
