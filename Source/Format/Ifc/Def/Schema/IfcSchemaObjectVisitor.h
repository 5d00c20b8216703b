#pragma once

#include "Platform/IfcSchemaPsetExport.h"

namespace qel::ifc::def::schema {

class Type;
class Entity;
class Function;
class Rule;
class DataTypeBase;
class DataTypeString;
class DataTypeBinary;
class DataTypeEnum;
class DataTypeSelect;
class DataTypeArray;
class DataTypeList;
class DataTypeSet;

/// One operation per class of schema object; ObjectBase::accept passes an object to the operation of
/// its own class. Every operation does nothing unless overridden, except that those of the data type
/// classes pass the object on to visitDataType, so that a visitor may treat data types alike.
class IFCSCHEMAPSET_EXPORT ObjectVisitor {
public:
    virtual ~ObjectVisitor();

    virtual void visitType(const Type& type);
    virtual void visitEntity(const Entity& entity);
    virtual void visitFunction(const Function& function);
    virtual void visitRule(const Rule& rule);
    /// REAL, BOOLEAN, INTEGER, NUMBER, LOGICAL and the shared STRING and BINARY, and every data type
    /// whose own operation is not overridden.
    virtual void visitDataType(const DataTypeBase& dataType);
    virtual void visitString(const DataTypeString& dataType);
    virtual void visitBinary(const DataTypeBinary& dataType);
    virtual void visitEnumeration(const DataTypeEnum& dataType);
    virtual void visitSelect(const DataTypeSelect& dataType);
    virtual void visitArray(const DataTypeArray& dataType);
    virtual void visitList(const DataTypeList& dataType);
    virtual void visitSet(const DataTypeSet& dataType);
};

} // namespace qel::ifc::def::schema
