#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"

#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelText.h"

#include <typeinfo>

namespace qel::ifc::def {

SchemaPropertySetDefinitions::SchemaPropertySetDefinitions() = default;
SchemaPropertySetDefinitions::~SchemaPropertySetDefinitions() = default;
SchemaPropertySetDefinitions::SchemaPropertySetDefinitions(SchemaPropertySetDefinitions&&) noexcept = default;
SchemaPropertySetDefinitions&
SchemaPropertySetDefinitions::operator=(SchemaPropertySetDefinitions&&) noexcept = default;

namespace {

template <typename Defs> void indexDefs(const Defs& defs, std::map<qel::Guid, const xml::Def*>& index) {
    for (const auto& def : defs)
        index.emplace(def->ifdguid, def.get());
}

} // namespace

bool SchemaPropertySetDefinitions::xmlSetAdd(const schema::Schema& schema, std::unique_ptr<xml::SetDef>&& set,
                                             xml::XmlSetErrors& errors) {
    if (!set || !set->checkForErrors(schema, errors))
        return false;
    std::unique_ptr<xml::SetDef> taken = std::move(set);
    auto [it, inserted] = setsByName.try_emplace(qel::toUpper(taken->name));
    if (!inserted)
        return true;
    it->second = std::move(taken);
    const xml::SetDef& added = *it->second;
    // Only the two standard kinds contribute identifiers; a host's own set class adds none.
    if (typeid(added) == typeid(pset::PropertySetDef))
        indexDefs(static_cast<const pset::PropertySetDef&>(added).propertyDefs, defsByIfdguid);
    else if (typeid(added) == typeid(qto::QuantitySetDef))
        indexDefs(static_cast<const qto::QuantitySetDef&>(added).quantityDefs, defsByIfdguid);
    return true;
}

const xml::SetDef* SchemaPropertySetDefinitions::getXmlSetFromName(std::string_view name) const {
    auto it = setsByName.find(qel::toUpper(name));
    return it == setsByName.end() ? nullptr : it->second.get();
}

const xml::Def* SchemaPropertySetDefinitions::getXmlDefFromIfd(const qel::Guid& ifdguid) const {
    auto it = defsByIfdguid.find(ifdguid);
    return it == defsByIfdguid.end() ? nullptr : it->second;
}

std::vector<const xml::SetDef*> SchemaPropertySetDefinitions::getXmlSetsToEntity(const schema::Entity& entity,
                                                                                  bool withUnbound) const {
    std::vector<const xml::SetDef*> result;
    for (const auto& [key, set] : setsByName) {
        if (set->applicableClasses.empty()) {
            if (withUnbound)
                result.push_back(set.get());
            continue;
        }
        for (const auto& applicable : set->applicableClasses)
            if (applicable.classNameHash == entity.nameHash && applicable.className == entity.name) {
                result.push_back(set.get());
                break;
            }
    }
    return result;
}

std::vector<const xml::SetDef*> SchemaPropertySetDefinitions::getXmlSetsAllToEntity(const schema::Entity& entity,
                                                                                     bool withUnbound) const {
    // Root first: collect the chain, then ask each level from the top. Iterative, so that a deep
    // chain cannot exhaust the stack.
    std::vector<const schema::Entity*> chain;
    for (const schema::Entity* e = &entity; e; e = e->pSupertype)
        chain.push_back(e);
    std::vector<const xml::SetDef*> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto level = getXmlSetsToEntity(**it, withUnbound && it == chain.rbegin());
        result.insert(result.end(), level.begin(), level.end());
    }
    return result;
}

std::vector<const xml::SetDef*> SchemaPropertySetDefinitions::getXmlSets() const {
    std::vector<const xml::SetDef*> result;
    result.reserve(setsByName.size());
    for (const auto& [key, set] : setsByName)
        result.push_back(set.get());
    return result;
}

} // namespace qel::ifc::def
