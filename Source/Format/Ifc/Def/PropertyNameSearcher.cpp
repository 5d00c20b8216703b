/*
 * Resolves a dotted name to the IFC type name of its values. The part before the first dot is
 * looked up as a registered set, and only when no set answers to it as an entity of the schema. A
 * set that is found settles the matter, so a member it lacks is not searched for among entities.
 * The helpers share no state and report failure as an empty optional.
 */
#include "Format/Ifc/Def/PropertyNameSearcher.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Pset/IfcPropertyDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"

#include <typeinfo>

namespace qel::ifc {
namespace {

constexpr const char* kFunction = "qel::ifc::findPropertyTypeName";

// The first match in list order wins when a name occurs twice. The result is a borrowed pointer
// that the list still owns, or null when nothing matches.
template <typename Defs>
auto findByName(const Defs& defs, std::string_view name) -> decltype(defs.front().get()) {
    for (const auto& def : defs)
        if (def->name == name)
            return def.get();
    return nullptr;
}

std::optional<std::string> propertyTypeName(const def::pset::PropertySetDef& set, std::string_view member) {
    using namespace def::pset;
    const PropertyDef* property = findByName(set.propertyDefs, member);
    if (!property)
        return std::nullopt;
    const PropertyType* type = property->type.get();
    if (!type)
        return std::nullopt;
    // The stored type name goes back as it was read, without a lookup in the schema.
    if (auto* single = dynamic_cast<const TypePropertySingleValue*>(type))
        return single->dataType;
    // Enumeration items are held as plain text, so the answer is the same whatever the items are.
    if (dynamic_cast<const TypePropertyEnumeratedValue*>(type))
        return std::string("IfcLabel");
    // These kinds give no type name and return here, before the assertion meant for kinds not
    // covered.
    if (dynamic_cast<const TypePropertyTableValue*>(type) ||
        dynamic_cast<const TypePropertyListValue*>(type) || dynamic_cast<const TypeComplexProperty*>(type))
        return std::nullopt;
    QEL_SOFT_FAIL("Not implemented", kFunction);
    return std::nullopt;
}

std::optional<std::string> quantityTypeName(const def::qto::QuantitySetDef& set, std::string_view member) {
    using namespace def::qto;
    const QuantityDef* quantity = findByName(set.quantityDefs, member);
    if (!quantity || !quantity->type)
        return std::nullopt;
    const QuantityType& type = *quantity->type;
    // Taken through a reference, typeid gives the dynamic class. The match is exact, so a class
    // derived from one of these would end at the assertion.
    const std::type_info& kind = typeid(type);
    if (kind == typeid(QuantityTypeArea) || kind == typeid(QuantityTypeLength) ||
        kind == typeid(QuantityTypeCount) || kind == typeid(QuantityTypeTime) ||
        kind == typeid(QuantityTypeVolume) || kind == typeid(QuantityTypeWeight))
        return std::string(type.sMeasureType());
    QEL_SOFT_FAIL("Not implemented", kFunction);
    return std::nullopt;
}

std::optional<std::string> attributeTypeName(const def::SchemaPset& schema, std::string_view owner,
                                             std::string_view member) {
    using namespace def::schema;
    const ObjectBase* object = schema.pObjectFromName(owner);
    // The null test has to come before typeid, which throws on a dereferenced null pointer. The
    // exact class match is what makes the static_cast below valid.
    if (!object || object->objectType != ObjectBase::eEntity || typeid(*object) != typeid(Entity))
        return std::nullopt;
    const auto& entity = static_cast<const Entity&>(*object);
    const std::uint32_t hash = qel::nameHash(member);
    const Attribute* attribute = nullptr;
    // The hash is a quick filter and the name decides, since different names can share a hash. The
    // entity's own attributes are searched before the supertype is asked, so an own attribute wins
    // over an inherited one of the same name.
    for (const Attribute& own : entity.attributes)
        if (own.nameHash == hash && own.name == member) {
            attribute = &own;
            break;
        }
    if (!attribute && entity.pSupertype)
        attribute = entity.pSupertype->pAttributeFromName(AttributeName(member, hash), true);
    if (!attribute || attribute->typeChain.empty() || !attribute->typeChain.front())
        return std::nullopt;
    return attribute->typeChain.front()->name;
}

} // namespace

std::optional<std::string> findPropertyTypeName(std::string_view qualifiedName,
                                                const def::SchemaPset& schema) {
    const auto dot = qualifiedName.find('.');
    if (qualifiedName.empty() || dot == std::string_view::npos)
        return std::nullopt;
    // "Pset_WallCommon.FireRating" has its dot at index 15 and splits into "Pset_WallCommon" and
    // "FireRating". Later dots stay in the member: "A.B.C" gives "A" and "B.C".
    const std::string_view owner = qualifiedName.substr(0, dot);
    const std::string_view member = qualifiedName.substr(dot + 1);
    if (const def::xml::SetDef* set = schema.pXmlSetFromName(owner)) {
        if (typeid(*set) == typeid(def::pset::PropertySetDef))
            return propertyTypeName(static_cast<const def::pset::PropertySetDef&>(*set), member);
        if (typeid(*set) == typeid(def::qto::QuantitySetDef))
            return quantityTypeName(static_cast<const def::qto::QuantitySetDef&>(*set), member);
        // A set of another class ends the search too, even if an entity has the same name.
        return std::nullopt;
    }
    return attributeTypeName(schema, owner, member);
}

} // namespace qel::ifc
