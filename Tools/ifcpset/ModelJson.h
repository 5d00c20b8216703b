#pragma once

#include "ToolSupport.h"

#include <iosfwd>
#include <string>
#include <vector>

// The JSON and text forms of the schema model shared by info, entity, type and dump. Every object
// is written with the names it has in the schema; links that did not resolve are null.
namespace ifcpset {

/// "entity", "type", "function", "rule" or the data type word ("REAL", "LIST", "SELECT", ...).
std::string objectKind(const qel::ifc::def::schema::ObjectBase& object);
/// The EXPRESS word of a data type kind number, e.g. "LIST" for 10; "?" when unknown.
std::string dataKindName(std::int32_t kind);

/// A data type: its kind and, as it has them, width, items, bounds and element. `deep` also writes
/// an element that is itself a data type in full; otherwise by kind only.
Json dataTypeJson(const qel::ifc::def::schema::DataTypeBase& dataType, bool deep);
/// A link to a schema object: {"name", "kind"} for declared objects, dataTypeJson for data types;
/// null for a null link.
Json objectRefJson(const qel::ifc::def::schema::ObjectBase* object);
/// The objects of an attribute's resolved type, outermost first.
Json typeChainJson(const std::vector<const qel::ifc::def::schema::ObjectBase*>& chain);

Json attributeJson(const qel::ifc::def::schema::Attribute& attribute);
Json inverseJson(const qel::ifc::def::schema::AttributeInverse& inverse);
/// The parsed rules of a WHERE clause, each {"label", "text", "tree"}; empty without a clause.
Json whereJson(const qel::ifc::def::schema::Where* where);
/// An expression tree, one object per node with "node" naming its class.
Json expressionJson(const qel::ifc::def::schema::Expression& expression);

/// One entity with its own attributes and clauses.
Json entityJson(const qel::ifc::def::schema::Entity& entity);
/// One defined type.
Json typeJson(const qel::ifc::def::schema::Type& type);
/// The whole model: every defined type, entity, function and rule, in ascending upper-case name.
Json schemaJson(const qel::ifc::def::schema::Schema& schema);
/// Writes schemaJson(schema) with the members of `extra` after its own, indented as vPrintJson does,
/// one object at a time: the model of a large schema is never held as JSON all at once.
void vSchemaJsonWrite(std::ostream& out, const qel::ifc::def::schema::Schema& schema, const Json& extra);

/// The supertypes of `entity`, nearest first.
std::vector<const qel::ifc::def::schema::Entity*> supertypeChain(const qel::ifc::def::schema::Entity& entity);

/// The EXPRESS text of a data type as resolved, e.g. "LIST [1:?] OF IfcCartesianPoint".
std::string dataTypeText(const qel::ifc::def::schema::DataTypeBase& dataType);
/// The EXPRESS text of a WHERE rule's tree; "<not parsed>" without one.
std::string ruleText(const qel::ifc::def::schema::WhereRule& rule);

} // namespace ifcpset
