/*
 * Keeps the entries of a DERIVE clause as text and, once Entity::vUpdate has set the supertype,
 * links each redeclaration to the attribute it redeclares.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaDerive.h"

#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssert.h"
#include "Platform/QelText.h"

namespace qel::ifc::def::schema {

DeriveValue::DeriveValue(std::string_view nameText, std::string_view expression)
    : name(nameText), expressionText(expression) {}

void DeriveValue::update(const Entity& entity) {
    // The last dot counts, so SELF\IfcA.Width looks up "Width".
    const std::size_t dot = name.rfind('.');
    if (name.empty() || dot == std::string::npos)
        return;
    const std::string_view attributeName = std::string_view(name).substr(dot + 1);
    const AttributeName key(attributeName, qel::nameHash(attributeName));
    for (const Attribute& own : entity.attributes) {
        // Comparing hashes first spares most text comparisons; the names still decide, since
        // different names can share a hash.
        if (own.nameHash == key.hash && own.name == key.nameView) {
            attribute = &own;
            return;
        }
    }
    if (entity.pSupertype)
        attribute = entity.pSupertype->pAttributeFromName(key, true);
    QEL_SOFT_ASSERT(attribute, "Attribute not found", "qel::ifc::def::schema::DeriveValue::update");
}

void Derive::vDeriveAdd(std::string_view nameText, std::string_view expression) {
    // The entry needs its own strings because deriveClause passes views into a line buffer that
    // later reads overwrite.
    values.emplace_back(nameText, expression);
}

} // namespace qel::ifc::def::schema
