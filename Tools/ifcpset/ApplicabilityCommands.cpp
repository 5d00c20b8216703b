/*
 * Answers two questions about a schema and its property and quantity set definitions: which sets
 * an entity may carry, and which entities a set applies to. Both commands pass a lambda to
 * runDefinitionQuery, which loads the schema, registers the collected definitions and only then
 * runs the lambda. The lambda's status becomes the exit code unless a definition file could not be
 * read. The first command also passes a check that runs before the definitions are registered and
 * leaves the resolved entity for the query.
 */
#include "ApplicabilityCommands.h"

#include "DefinitionCommands.h"

#include <algorithm>
#include <iostream>

namespace ifcpset {

namespace fs = std::filesystem;
using namespace qel::ifc::def;

namespace {

// An empty text becomes JSON null, so a reader can tell "no predefined type" from a value.
Json textOrNull(const std::string& text) {
    return text.empty() ? Json() : Json(text);
}

// The max keeps a text longer than width whole, since resize alone would cut it. Width counts
// bytes, not characters.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

} // namespace

int runSets(const fs::path& schemaPath, const std::vector<std::string>& paths, const std::string& entityArg,
            const SetsOptions& sets, const CommonOptions& options) {
    const auto slash = entityArg.find('/');
    const std::string entityName = entityArg.substr(0, slash);
    // "IfcWall/SOLIDWALL" splits at 7 into "IfcWall" and "SOLIDWALL". Without a slash the test is
    // needed: npos + 1 wraps to 0, and substr(0) would give the whole name as predefined type.
    const std::string predefinedType =
        slash == std::string::npos ? std::string() : entityArg.substr(slash + 1);
    ApplicableSetsOptions query;
    query.withUnbound = sets.withUnbound;
    // Only one flag set alone narrows the kinds; both or neither leave the default of query.
    if (sets.propertySetsOnly != sets.quantitySetsOnly)
        query.kinds = sets.propertySetsOnly ? SetKinds::PropertySets : SetKinds::QuantitySets;
    // Set by check and read by the query lambda, which runs after it; the schema it points into is
    // kept until exit.
    const schema::Entity* entity = nullptr;

    // The predefined type is the schema's to judge: asked before any set is read, it fails early.
    const auto check = [&](const SchemaPset& schema) {
        entity = &entityRequire(schema, entityName);
        // Only the verdict and message of the probe count here; the query repeats the call once
        // the definitions are registered.
        const auto probe = schema.getApplicableSets(*entity, predefinedType, query);
        if (!probe)
            throw ToolError(exitFindings, probe.message);
    };
    return runDefinitionQuery(schemaPath, paths, options, check, [&](const SchemaPset& schema) {
        const auto found = schema.getApplicableSets(*entity, predefinedType, query);
        if (options.json) {
            Json list = Json::array();
            for (const ApplicableSet& answer : found.sets)
                list.push_back({{"name", answer.set->name},
                                {"level", answer.level->name},
                                {"kind", std::string(answer.set->getElementName())},
                                {"applicableClasses", answer.set->applicableClasses.size()},
                                {"templateType", std::string(xml::sTemplateTypeName(answer.templateType))},
                                {"predefinedType", textOrNull(answer.predefinedType)},
                                {"classEntry", answer.entry ? Json(answer.classEntry) : Json()},
                                {"performanceDriven", answer.performanceDriven}});
            vPrintJson(list);
        } else {
            // Columns: level, set, class entry ("-" for a set without classes), template type.
            std::size_t levelWidth = 0;
            std::size_t nameWidth = 0;
            // Starts at 1 to leave room for the "-" of a set without a class entry.
            std::size_t entryWidth = 1;
            for (const ApplicableSet& answer : found.sets) {
                levelWidth = std::max(levelWidth, answer.level->name.size());
                nameWidth = std::max(nameWidth, answer.set->name.size());
                entryWidth = std::max(entryWidth, answer.classEntry.size());
            }
            for (const ApplicableSet& answer : found.sets) {
                std::string line = padded(answer.level->name, levelWidth) + "  " +
                                   padded(answer.set->name, nameWidth) + "  ";
                const std::string entry = answer.entry ? answer.classEntry : std::string("-");
                // Without a template type the entry ends the line, so it is left unpadded to avoid
                // trailing spaces.
                if (answer.templateType == xml::TemplateType::NOTDEFINED)
                    line += entry;
                else
                    line.append(padded(entry, entryWidth))
                        .append("  ")
                        .append(xml::sTemplateTypeName(answer.templateType));
                std::cout << line << '\n';
            }
        }
        // No applicable set counts as a finding, in JSON too, where an empty array has been
        // printed.
        return found.sets.empty() ? exitFindings : exitOk;
    });
}

int runApplies(const fs::path& schemaPath, const std::vector<std::string>& paths, const std::string& setName,
               const CommonOptions& options) {
    // No early check is passed: a set name can be looked up only once the definitions are
    // registered.
    return runDefinitionQuery(schemaPath, paths, options, {}, [&](const SchemaPset& schema) {
        const auto found = schema.getApplicableEntities(setName);
        // An unknown set gets a message on stderr and no output, even with JSON; a known set that
        // applies to nothing gives an empty list. Both return exitFindings.
        if (found.set == nullptr) {
            std::cerr << "ifcpset: no set '" << setName << "' in the definitions"
                      << setNameHint(schema, setName) << '\n';
            return static_cast<int>(exitFindings);
        }
        if (options.json) {
            Json list = Json::array();
            for (const ApplicableEntity& target : found.entities)
                list.push_back(
                    {{"entity", target.entity->name}, {"predefinedType", textOrNull(target.predefinedType)}});
            vPrintJson(list);
        } else {
            // Prints the form runSets accepts as its entity argument, the slash only when a
            // predefined type follows.
            for (const ApplicableEntity& target : found.entities)
                std::cout << target.entity->name << (target.predefinedType.empty() ? "" : "/")
                          << target.predefinedType << '\n';
        }
        return static_cast<int>(found.entities.empty() ? exitFindings : exitOk);
    });
}

} // namespace ifcpset
