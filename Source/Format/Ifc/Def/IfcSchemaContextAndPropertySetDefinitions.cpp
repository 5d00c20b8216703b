/*
 * Keeps the definition collections of the process in one map keyed by context, so that schemas can
 * look them up. Adding moves a collection to the heap and hands its ownership to the map; lookups
 * return plain pointers into it. Removing or clearing an entry destroys its collection, so
 * pointers obtained from it earlier must no longer be used.
 */
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"

#include "Format/Ifc/Def/Common/IfcSetDef.h"

namespace qel::ifc::def {

SchemaContextAndPropertySetDefinitions::SchemaContextAndPropertySetDefinitions() = default;
SchemaContextAndPropertySetDefinitions::~SchemaContextAndPropertySetDefinitions() = default;

SchemaContextAndPropertySetDefinitions& SchemaContextAndPropertySetDefinitions::instance() {
    static SchemaContextAndPropertySetDefinitions registry;
    return registry;
}

void SchemaContextAndPropertySetDefinitions::addPropertySets(SchemaPropertySetDefinitionsContext&& context,
                                                             SchemaPropertySetDefinitions&& collection) {
    // The move leaves the caller's collection empty, as it is promised.
    auto owned = std::make_unique<SchemaPropertySetDefinitions>(std::move(collection));
    // With an equal key present, try_emplace moves from neither argument: the first collection
    // stays and `owned` destroys the new one on return.
    definitions.try_emplace(std::move(context), std::move(owned));
}

void SchemaContextAndPropertySetDefinitions::removePropertySets(std::string_view name) {
    // The key sorts by boStandard before name, so a name alone needs a walk; a host context "X"
    // goes before a standard "X".
    for (auto it = definitions.begin(); it != definitions.end(); ++it)
        if (it->first.name == name) {
            definitions.erase(it);
            return;
        }
}

const SchemaPropertySetDefinitions* SchemaContextAndPropertySetDefinitions::getPropertySetsFromContext(
    const SchemaPropertySetDefinitionsContext& context) const {
    auto it = definitions.find(context);
    return it == definitions.end() ? nullptr : it->second.get();
}

void SchemaContextAndPropertySetDefinitions::clear() {
    definitions.clear();
}

void SchemaContextAndPropertySetDefinitions::clear(const SchemaPropertySetDefinitionsContext& context) {
    definitions.erase(context);
}

} // namespace qel::ifc::def
