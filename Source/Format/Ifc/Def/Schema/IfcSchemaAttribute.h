#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::xmlschema {
class Attribute;
}

namespace qel::ifc::def::schema {

class AttributeInverse;
class Entity;
class ObjectBase;
class Schema;

/// What explicit and inverse attributes share: the declaring entity, the name and the type.
class IFCSCHEMAPSET_EXPORT AttributeBase {
public:
    /// Names from `attributeName`; `optional` and `typeText` from `line` at `position` (the type part).
    AttributeBase(Entity& entity, std::string attributeName, std::string_view line, std::uint64_t position);
    /// Names only: not optional, empty type text.
    AttributeBase(Entity& entity, std::string attributeName);

    /// Non-owning: the declaring entity.
    Entity* pEntity;
    std::string name;
    std::string nameUpper;
    std::uint32_t nameHash;
    bool optional = false;
    std::string typeText;
    /// The resolved objects of `typeText`, outermost first; empty until resolved or when nothing resolves.
    std::vector<const ObjectBase*> typeChain;

protected:
    friend class Entity;
    /// Builds `typeChain` from `typeText`.
    void vUpdate(Schema& schema);
};

/// An explicit attribute of an entity.
class IFCSCHEMAPSET_EXPORT Attribute : public AttributeBase {
public:
    using AttributeBase::AttributeBase;

    /// Inverse attributes of any entity whose FOR names this attribute.
    std::vector<const AttributeInverse*> inverses;
    /// Non-owning: the ifcXML configuration record; null until a configuration is read.
    const xmlschema::Attribute* xmlConfig = nullptr;
};

/// The written name and its hash of an attribute, as the key of Entity::pAttributeFromName; valid
/// while the attribute (or the viewed text) lives.
struct IFCSCHEMAPSET_EXPORT AttributeName {
    /// Made from an Attribute or an AttributeInverse.
    explicit AttributeName(const AttributeBase& attribute);
    /// Made from a name as written and its name hash.
    AttributeName(std::string_view name, std::uint32_t nameHashValue);

    std::string_view nameView;
    std::uint32_t hash;
};

} // namespace qel::ifc::def::schema
