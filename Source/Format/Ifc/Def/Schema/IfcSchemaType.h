#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

class DataTypeBase;
class ReadLineHelper;
class Schema;

/// A defined type (TYPE name = underlying; ... END_TYPE;).
class IFCSCHEMAPSET_EXPORT Type : public ObjectBase {
public:
    /// Reads the block whose head line is `helper.line` (keyword "TYPE" at `position`) up to and
    /// including its END_TYPE line, or to the end of the stream. Throws qel::exception on a failed stream.
    Type(Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
    ~Type() override;
    void accept(ObjectVisitor& visitor) const override;

    /// Links a named right-hand side to its defined type (resolving that first), then parses the
    /// domain rules. Reports "Not type found" when the right-hand side names nothing, and
    /// "Type cycle: <name>" when defined types name each other in a ring (the link closing the ring stays
    /// null).
    void vUpdate(Schema& schema) override;

    std::string underlyingText;
    std::string underlyingWord;
    /// The data type or defined type of the right-hand side; null when it did not resolve.
    const ObjectBase* pUnderlying = nullptr;
    /// The data type at the end of the chain of defined types; null when the chain breaks.
    const DataTypeBase* pDataType = nullptr;
    std::unique_ptr<Where> pWhere;
    /// Defined types whose right-hand side names this type, in order of resolution.
    std::vector<Type*> derivedTypes;

private:
    bool boCycle_ = false;
};

} // namespace qel::ifc::def::schema
