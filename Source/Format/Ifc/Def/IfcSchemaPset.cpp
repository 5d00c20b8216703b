/*
 * Answers a schema's questions about property and quantity sets by walking the process-wide
 * registry of collections. Each walk passes over the collections whose context does not fit this
 * schema or the caller's filter, and lets a small visitor either stop it or go on. Lookups by name
 * or identifier stop at the first hit, while entity queries gather results from the fitting
 * collections. The schema also owns its XML configurations, of which the latest is current.
 */
#include "Format/Ifc/Def/IfcSchemaPset.h"

#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"
#include "Platform/QelText.h"

namespace qel::ifc::def {

SchemaPset::SchemaPset(std::istream& stream, const std::string& line, std::uint64_t position)
    : schema::Schema(stream, line, position) {}

SchemaPset::~SchemaPset() {
    // The newest configuration goes first, then the earlier ones, before the schema part.
    config.reset();
    earlierConfigs_.clear();
}

namespace {

// `visit` returns true to end the walk. Registry order puts host contexts before standard ones, so
// in a lookup a host's set hides a standard set of the same name.
template <typename Visit>
void walkRegistry(const SchemaPset& schema, const ContextFilter& filter, Visit&& visit) {
    for (const auto& [context, definitions] : SchemaContextAndPropertySetDefinitions::instance().definitions)
        if (schema.checkContext(context, filter) && visit(context, *definitions))
            return;
}

} // namespace

bool SchemaPset::checkContextDefault(const SchemaPropertySetDefinitionsContext& context) const {
    return !context.boStandard || context.name == schemaName;
}

bool SchemaPset::checkContext(const SchemaPropertySetDefinitionsContext& context,
                              const ContextFilter& filter) const {
    // The filter can only narrow the choice: it is not asked about a standard context of another
    // schema.
    if (!checkContextDefault(context))
        return false;
    return !filter || filter(context);
}

void SchemaPset::forEachDefinition(const DefinitionVisitor& visitor, ContextFilter filter) const {
    walkRegistry(*this, filter, [&](const auto& context, const auto& definitions) {
        visitor(context, definitions);
        return false;
    });
}

// `nameUpper` must be upper-cased already, as it is compared with the map keys unchanged;
// pXmlSetFromName does that conversion.
const xml::SetDef* SchemaPset::pXmlSetFromNameUpper(std::string_view nameUpper, ContextFilter filter) const {
    const xml::SetDef* found = nullptr;
    walkRegistry(*this, filter, [&](const auto&, const SchemaPropertySetDefinitions& definitions) {
        auto it = definitions.setsByName.find(nameUpper);
        if (it != definitions.setsByName.end())
            found = it->second.get();
        return found != nullptr;
    });
    return found;
}

const xml::SetDef* SchemaPset::pXmlSetFromName(std::string_view name, ContextFilter filter) const {
    return pXmlSetFromNameUpper(qel::toUpper(name), std::move(filter));
}

const xml::Def* SchemaPset::pXmlDefFromIfd(const qel::Guid& ifdguid) const {
    const xml::Def* found = nullptr;
    walkRegistry(*this, {}, [&](const auto&, const SchemaPropertySetDefinitions& definitions) {
        found = definitions.getXmlDefFromIfd(ifdguid);
        return found != nullptr;
    });
    return found;
}

std::vector<const xml::SetDef*> SchemaPset::getXmlSetsToEntity(const schema::Entity& entity, bool withUnbound,
                                                               ContextFilter filter) const {
    std::vector<const xml::SetDef*> result;
    // Results are joined collection by collection without removing repeats, so a set name present
    // in two collections comes back twice.
    walkRegistry(*this, filter, [&](const auto&, const SchemaPropertySetDefinitions& definitions) {
        auto part = definitions.getXmlSetsToEntity(entity, withUnbound);
        result.insert(result.end(), part.begin(), part.end());
        return false;
    });
    return result;
}

std::vector<const xml::SetDef*> SchemaPset::getXmlSetsAllToEntity(const schema::Entity& entity,
                                                                  bool withUnbound,
                                                                  ContextFilter filter) const {
    std::vector<const xml::SetDef*> result;
    // Root-first order holds within one collection only: the next collection starts again at the
    // root.
    walkRegistry(*this, filter, [&](const auto&, const SchemaPropertySetDefinitions& definitions) {
        auto part = definitions.getXmlSetsAllToEntity(entity, withUnbound);
        result.insert(result.end(), part.begin(), part.end());
        return false;
    });
    return result;
}

const SchemaPropertySetDefinitions* SchemaPset::getStandardDefinitions() const {
    return SchemaContextAndPropertySetDefinitions::instance().getPropertySetsFromContext({schemaName, true});
}

const SchemaPropertySetDefinitions*
SchemaPset::getDefinitionsFromContext(const SchemaPropertySetDefinitionsContext& context) const {
    return SchemaContextAndPropertySetDefinitions::instance().getPropertySetsFromContext(context);
}

void SchemaPset::vXmlSchemaConfigInit(std::istream& stream) {
    // Building the new configuration first leaves the current one in place if reading the stream
    // throws.
    auto next = std::make_unique<xmlschema::Config>(*this, stream);
    // The replaced configuration is kept until the schema is destroyed, so pointers into it remain
    // valid.
    if (config)
        earlierConfigs_.push_back(std::move(config));
    config = std::move(next);
}

} // namespace qel::ifc::def
