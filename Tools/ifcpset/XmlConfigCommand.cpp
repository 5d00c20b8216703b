/*
 * Reads a configuration into a loaded schema and prints the settings it produced, as JSON or as
 * aligned text. The schema is loaded first, the configuration is parsed once only to report syntax
 * errors, and then the schema reads it again and keeps the resulting records. Those records are
 * joined back to entity and attribute names through their addresses, so the link table has to be
 * built after the schema has read the configuration. Problems that prevent a listing leave as
 * ToolError, while soft assertions from reading the configuration only change the exit status.
 */
#include "XmlConfigCommand.h"

#include <fstream>
#include <iostream>
#include <map>
#include <utility>

namespace ifcpset {

using namespace qel::ifc::def;

namespace {

const char* expAttributeName(xmlschema::ExpAttribute value) {
    switch (value) {
    case xmlschema::expNone:
        return "none";
    case xmlschema::expAttributeTag:
        return "attribute-tag";
    case xmlschema::expAttributeContent:
        return "attribute-content";
    case xmlschema::expDoubleTag:
        return "double-tag";
    }
    // Reached only by a value outside the four cases, so the listing still gets printable text.
    return "?";
}

using Link = std::pair<std::string, std::string>;

// The records do not know their attribute: find the schema attributes that link to each record.
// A record whose attribute was configured again by a later entry has no link any more.
struct RecordLinks {
    // Keyed by record address, untyped so that attribute and inverse records share one map. The
    // keys own nothing and mean something only while the schema keeps its records.
    std::map<const void*, Link> links;

    // Walks from the schema towards the records, because only the attributes hold the pointer.
    // emplace keeps the first link if two attributes share a record.
    explicit RecordLinks(const schema::Schema& schema) {
        for (const auto& [upperName, object] : schema.objects) {
            // The schema's objects are of several kinds; those that are not entities are skipped.
            const auto* entity = dynamic_cast<const schema::Entity*>(object.get());
            if (!entity)
                continue;
            for (const auto& attribute : entity->attributes)
                if (attribute.xmlConfig)
                    links.emplace(attribute.xmlConfig, Link{entity->name, attribute.name});
            for (const auto& inverse : entity->inverseAttributes)
                if (inverse.xmlConfig)
                    links.emplace(inverse.xmlConfig, Link{entity->name, inverse.name});
        }
    }
    // The result points into the map, so it must not outlive this object. Null means that no
    // attribute refers to the record.
    const Link* find(const void* record) const {
        const auto at = links.find(record);
        return at == links.end() ? nullptr : &at->second;
    }
};

Json linkJson(const Link* link) {
    // Both keys stay present with null values, so every item has the same shape for a JSON reader.
    if (!link)
        return {{"entity", nullptr}, {"attribute", nullptr}};
    return {{"entity", link->first}, {"attribute", link->second}};
}

// An entity IfcWall with attribute Name gives "IfcWall.Name".
std::string linkText(const Link* link) {
    return link ? link->first + "." + link->second : "(not linked)";
}

} // namespace

int runXmlConfig(const std::filesystem::path& schemaPath, const std::filesystem::path& configPath,
                 const CommonOptions& options) {
    AssertionLog log;
    // Left to the process exit, as the other commands leave theirs.
    auto& schema = keptToExit(pSchemaLoad(schemaPath));
    vRequireReadableFile(configPath, "configuration");
    {
        // The reader takes a document that does not parse for one without settings; say why instead.
        qel::xml::Document probe;
        const auto parsed = probe.loadFile(configPath);
        // Tested before the syntax result, so a file that could not be read is not reported with a
        // line and column.
        if (!parsed.readable)
            throw ToolError(exitUsage, "configuration not read: " + parsed.description);
        if (!parsed)
            throw ToolError(exitUsage, configPath.string() + ":" + std::to_string(parsed.line) + ":" +
                                           std::to_string(parsed.column) +
                                           ": not well-formed XML: " + parsed.description);
    }
    // Set after the schema is loaded and before the configuration is read, so the count taken
    // below for "config" leaves out what loading raised.
    log.vPhaseSet("config");
    std::ifstream in(configPath, std::ios::binary);
    schema->vXmlSchemaConfigInit(in);
    // Borrowed: the schema owns the configuration and its records.
    const auto* config = schema->config.get();
    if (!config)
        throw ToolError(exitUsage, "configuration '" + configPath.string() + "' gave no configuration");
    const RecordLinks links(*schema);
    // This count decides the exit status, whichever output form is chosen.
    const std::size_t configAssertions = log.toJson("config").size();

    if (options.json) {
        Json attributes = Json::array();
        for (const auto& record : config->attributes) {
            // A record without a link is still listed, with null names, so the array has as many
            // items as the configuration has records.
            Json item = linkJson(links.find(record.get()));
            item["expAttribute"] = expAttributeName(record->expAttribute);
            item["tagless"] = record->tagless;
            item["keep"] = record->keep;
            attributes.push_back(std::move(item));
        }
        Json inverses = Json::array();
        for (const auto& record : config->inverses) {
            Json item = linkJson(links.find(record.get()));
            item["expAttribute"] = expAttributeName(record->expAttribute);
            inverses.push_back(std::move(item));
        }
        vPrintJson({{"schemaName", schema->schemaName},
                    {"option",
                     {{"concreteAttribute", expAttributeName(config->option.concreteAttribute)},
                      {"entityAttribute", expAttributeName(config->option.entityAttribute)}}},
                    {"schema",
                     {{"targetNamespace", config->xmlSchema.targetNamespace},
                      {"prefix", config->xmlSchema.nameSpace.prefix},
                      {"alias", config->xmlSchema.nameSpace.alias}}},
                    {"uosElement", config->uosElement.name},
                    {"attributes", std::move(attributes)},
                    {"inverses", std::move(inverses)},
                    {"softAssertions", log.toJson()}});
    } else {
        std::cout << "configuration   " << configPath.string() << " for schema " << schema->schemaName << '\n'
                  << "option          concrete-attribute "
                  << expAttributeName(config->option.concreteAttribute) << ", entity-attribute "
                  << expAttributeName(config->option.entityAttribute) << '\n'
                  << "namespace       " << config->xmlSchema.targetNamespace << " (prefix "
                  << config->xmlSchema.nameSpace.prefix << ", alias " << config->xmlSchema.nameSpace.alias
                  << ")\n"
                  << "uosElement      " << config->uosElement.name << '\n'
                  << "attributes      " << config->attributes.size() << '\n';
        for (const auto& record : config->attributes)
            std::cout << "  " << linkText(links.find(record.get())) << "  exp-attribute "
                      << expAttributeName(record->expAttribute) << ", tagless "
                      << (record->tagless ? "true" : "false") << ", keep "
                      << (record->keep ? "true" : "false") << '\n';
        std::cout << "inverses        " << config->inverses.size() << '\n';
        for (const auto& record : config->inverses)
            std::cout << "  " << linkText(links.find(record.get())) << "  exp-attribute "
                      << expAttributeName(record->expAttribute) << '\n';
        // Counts the configuration phase only, whereas the JSON form writes the log without a
        // phase filter.
        std::cout << "soft assertions " << configAssertions << '\n';
    }
    // Goes to standard error, so the JSON on standard output stays parseable.
    log.vReport(std::cerr, options.quiet);
    // The listing is complete either way: 0 assertions give exitOk, 3 give exitFindings.
    return configAssertions ? exitFindings : exitOk;
}

} // namespace ifcpset
