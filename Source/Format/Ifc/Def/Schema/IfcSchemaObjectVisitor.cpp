/*
 * Supplies the visitor's default operations, which either do nothing or forward to visitDataType.
 * Forwarding is a virtual call, so one override of visitDataType also receives the specific data
 * types. Overriding a specific operation replaces its forwarding.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"

#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"

namespace qel::ifc::def::schema {

ObjectVisitor::~ObjectVisitor() = default;

void ObjectVisitor::visitType(const Type&) {}
void ObjectVisitor::visitEntity(const Entity&) {}
void ObjectVisitor::visitFunction(const Function&) {}
void ObjectVisitor::visitRule(const Rule&) {}
void ObjectVisitor::visitDataType(const DataTypeBase&) {}
// The conversion to DataTypeBase needs the complete class, hence the data type header; a forward
// declaration doesn't show the inheritance.
void ObjectVisitor::visitString(const DataTypeString& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitBinary(const DataTypeBinary& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitEnumeration(const DataTypeEnum& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitSelect(const DataTypeSelect& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitArray(const DataTypeArray& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitList(const DataTypeList& dataType) {
    visitDataType(dataType);
}
void ObjectVisitor::visitSet(const DataTypeSet& dataType) {
    visitDataType(dataType);
}

} // namespace qel::ifc::def::schema
