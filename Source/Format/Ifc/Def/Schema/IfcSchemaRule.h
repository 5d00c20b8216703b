#pragma once

#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

class ReadLineHelper;
class Schema;

/// A global RULE declaration: its name and its body as raw lines; takes no part in resolution.
class IFCSCHEMAPSET_EXPORT Rule : public ObjectBase {
public:
    /// Reads the body after the head line `helper.line` (keyword at `position`) up to its closing line,
    /// which stays in `helper.line`, or to the end of the stream. Throws qel::exception on a failed stream.
    Rule(const Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream);
    ~Rule() override;
    void accept(ObjectVisitor& visitor) const override;

    /// Every non-empty body line, unchanged.
    std::vector<std::string> lines;
};

} // namespace qel::ifc::def::schema
