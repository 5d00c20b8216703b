#pragma once

#include "Format/Ifc/Def/IfcApplicability.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitionsContext.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelGuid.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

namespace qel::ifc::def {

namespace xmlschema {
class Config;
}
namespace schema {
class Entity;
}
namespace xml {
class SetDef;
class Def;
} // namespace xml
class SchemaPropertySetDefinitions;

/// Decides whether a registered context takes part in a query; empty accepts every context.
using ContextFilter = std::function<bool(const SchemaPropertySetDefinitionsContext&)>;

/// A schema together with the definition view the host queries. The host's creation callable of the
/// loader constructs it from the schema stream.
class IFCSCHEMAPSET_EXPORT SchemaPset : public schema::Schema {
public:
    /// Reads the schema part from `stream` as Schema does; no configuration yet.
    SchemaPset(std::istream& stream, const std::string& line, std::uint64_t position);
    ~SchemaPset() override;

    using DefinitionVisitor =
        std::function<void(const SchemaPropertySetDefinitionsContext&, const SchemaPropertySetDefinitions&)>;

    /// True when the context fits this schema: every host context, and the standard context of
    /// exactly this schema's name.
    bool checkContextDefault(const SchemaPropertySetDefinitionsContext& context) const;
    /// True when the context fits and `filter` (unless empty) accepts it; the filter is not asked
    /// about contexts that do not fit.
    bool checkContext(const SchemaPropertySetDefinitionsContext& context, const ContextFilter& filter) const;
    /// Calls `visitor` for each registered collection whose context passes checkContext, in
    /// registry order (host contexts first).
    void forEachDefinition(const DefinitionVisitor& visitor, ContextFilter filter = {}) const;
    /// The first set of that upper-case name in the fitting collections, or null; the name is not
    /// case-converted.
    const xml::SetDef* pXmlSetFromNameUpper(std::string_view nameUpper, ContextFilter filter = {}) const;
    /// The first set of that name, in any letter case, in the fitting collections, or null.
    const xml::SetDef* pXmlSetFromName(std::string_view name, ContextFilter filter = {}) const;
    /// The first definition with that identifier in the fitting collections, or null.
    const xml::Def* pXmlDefFromIfd(const qel::Guid& ifdguid) const;
    /// The sets applicable to exactly `entity`, collection after collection in registry order.
    std::vector<const xml::SetDef*> getXmlSetsToEntity(const schema::Entity& entity, bool withUnbound,
                                                       ContextFilter filter = {}) const;
    /// The sets applicable to `entity` and its supertypes: per collection, root level first.
    std::vector<const xml::SetDef*> getXmlSetsAllToEntity(const schema::Entity& entity, bool withUnbound,
                                                          ContextFilter filter = {}) const;
    /// The sets an element of `entity` with `predefinedType` (empty: none asked) may carry, by class
    /// entry, predefined type, template type and, for a type object, its occurrence class. A
    /// predefined type the entity does not have gives no sets and a status saying why.
    ApplicableSets getApplicableSets(const schema::Entity& entity, std::string_view predefinedType = {},
                                     const ApplicableSetsOptions& options = {},
                                     ContextFilter filter = {}) const;
    /// Every concrete entity, occurrence or type object, that getApplicableSets gives the set named
    /// `setName` (any letter case), with the predefined type it needs there; `set` null when unknown.
    ApplicableEntities getApplicableEntities(std::string_view setName, ContextFilter filter = {}) const;
    /// The collection of this schema's standard definitions, or null.
    const SchemaPropertySetDefinitions* getStandardDefinitions() const;
    /// The collection registered under `context`, whether or not it fits this schema; or null.
    const SchemaPropertySetDefinitions*
    getDefinitionsFromContext(const SchemaPropertySetDefinitionsContext& context) const;

    /// Reads an ifcXML configuration for this schema and makes it the current `config`; earlier
    /// configurations stay alive, since attributes it does not name still link into them. When
    /// reading throws, `config` is unchanged.
    void vXmlSchemaConfigInit(std::istream& stream);

    /// The newest ifcXML configuration; empty until one is read.
    std::unique_ptr<xmlschema::Config> config;

private:
    std::vector<std::unique_ptr<xmlschema::Config>> earlierConfigs_;
};

} // namespace qel::ifc::def
