/*
 * Splits the written type of an attribute into its optional flag and bare type text, then turns
 * that text into a chain of resolved objects. Construction needs only the line; resolution needs
 * the schema's names indexed first, because a declared name is preferred to building an anonymous
 * data type.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelText.h"

#include <utility>

namespace qel::ifc::def::schema {

AttributeBase::AttributeBase(Entity& entity, std::string attributeName, std::string_view line,
                             std::uint64_t position)
    : AttributeBase(entity, std::move(attributeName)) {
    std::size_t begin = position < line.size() ? static_cast<std::size_t>(position) : line.size();
    // From "OPTIONAL LIST [1:?] OF IfcLabel;" this sets the flag and leaves `typeText` as "LIST
    // [1:?] OF IfcLabel"; the 8 is the length of the keyword.
    if (const std::size_t at = line.find("OPTIONAL", begin); at != std::string_view::npos) {
        optional = true;
        begin = at + 8;
    }
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    const std::size_t semicolon = line.find(';', begin);
    typeText.assign(
        line.substr(begin, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - begin));
}

AttributeBase::AttributeBase(Entity& entity, std::string attributeName)
    : pEntity(&entity), name(std::move(attributeName)), nameUpper(qel::toUpper(name)),
      nameHash(qel::nameHash(name)) {}

void AttributeBase::vUpdate(Schema& schema) {
    typeChain.clear();
    // A declared name ends the chain at once: the data type behind a TYPE is not followed.
    if (const ObjectBase* named = std::as_const(schema).pObjectFromName(typeText)) {
        typeChain.push_back(named);
        return;
    }
    const ObjectBase* current = DataTypeBase::pTypeCreateOnSchema(schema, typeText, true);
    while (current) {
        typeChain.push_back(current);
        if (current->objectType != ObjectBase::eDataType)
            return;
        const auto* data = static_cast<const DataTypeBase*>(current);
        const ObjectBase* innermost = data->pInnermostGet();
        // A type that wraps nothing, or an aggregate whose element did not resolve, is its own
        // innermost object and ends the chain.
        if (innermost == data)
            return;
        if (data->dataKind == DataTypeList::kind) {
            // A list keeps its inner aggregate in the chain, so nested lists stay visible.
            const std::string& element = static_cast<const DataTypeList*>(data)->elementText;
            // An anonymous element is built again from its text, so an inner aggregate in the
            // chain is a different object from the list's own `pElement`.
            current = std::as_const(schema).pObjectFromName(element);
            if (!current)
                current = DataTypeBase::pTypeCreateOnSchema(schema, element, true);
        } else {
            current = innermost;
        }
    }
}

AttributeName::AttributeName(const AttributeBase& attribute)
    : nameView(attribute.name), hash(attribute.nameHash) {}

AttributeName::AttributeName(std::string_view name, std::uint32_t nameHashValue)
    : nameView(name), hash(nameHashValue) {}

} // namespace qel::ifc::def::schema
