#pragma once

#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitionsContext.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <map>
#include <memory>
#include <string_view>

namespace qel::ifc::def {

/// The process-wide registry of definition collections by context. Only the creation in `instance`
/// is synchronised: the host serialises changes and makes none while queries walk the registry.
class IFCSCHEMAPSET_EXPORT SchemaContextAndPropertySetDefinitions {
public:
    SchemaContextAndPropertySetDefinitions();
    ~SchemaContextAndPropertySetDefinitions();
    SchemaContextAndPropertySetDefinitions(const SchemaContextAndPropertySetDefinitions&) = delete;
    SchemaContextAndPropertySetDefinitions& operator=(const SchemaContextAndPropertySetDefinitions&) = delete;

    /// The process-wide registry, created empty on first use (safe under concurrent first calls).
    static SchemaContextAndPropertySetDefinitions& instance();

    /// Registers the contents of `definitions` under `context` unless an equal context is present,
    /// in which case they are destroyed; `definitions` is empty afterwards in every case.
    void addPropertySets(SchemaPropertySetDefinitionsContext&& context,
                         SchemaPropertySetDefinitions&& definitions);
    /// Removes the first entry, in registry order, whose context name equals `name`.
    void removePropertySets(std::string_view name);
    /// The collection registered under an equal context, or null.
    const SchemaPropertySetDefinitions*
    getPropertySetsFromContext(const SchemaPropertySetDefinitionsContext& context) const;
    /// Removes every entry.
    void clear();
    /// Removes the entry of an equal context, if any.
    void clear(const SchemaPropertySetDefinitionsContext& context);

    /// Host contexts by name, then standard contexts by name.
    std::map<SchemaPropertySetDefinitionsContext, std::unique_ptr<SchemaPropertySetDefinitions>> definitions;
};

} // namespace qel::ifc::def
