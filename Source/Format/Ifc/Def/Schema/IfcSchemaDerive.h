#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {

class Attribute;
class Entity;

/// One derived attribute: its name as written and everything after " : " as text.
class IFCSCHEMAPSET_EXPORT DeriveValue {
public:
    DeriveValue(std::string_view nameText, std::string_view expression);

    /// Links `attribute` for a redeclaration (SELF\X.Y) to Y on the entity or its supertypes; reports
    /// "Attribute not found" when there is none. Plain names are left alone.
    void update(const Entity& entity);

    std::string name;
    std::string expressionText;
    /// Non-owning: the redeclared attribute; null for plain names and before update.
    const Attribute* attribute = nullptr;
};

/// The DERIVE clause of an entity, kept as text.
class IFCSCHEMAPSET_EXPORT Derive {
public:
    /// Appends a value with copies of both texts and no attribute link.
    void vDeriveAdd(std::string_view nameText, std::string_view expression);

    std::vector<DeriveValue> values;
};

} // namespace qel::ifc::def::schema
