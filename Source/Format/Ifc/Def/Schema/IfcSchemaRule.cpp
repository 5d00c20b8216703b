/*
 * Collects the body of one global rule line by line from the shared reader, storing the text
 * unparsed and stopping at the first line that holds the end keyword.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"

#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"

#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/WordFind.h"

#include <istream>

namespace qel::ifc::def::schema {

Rule::Rule(const Schema&, ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : ObjectBase(eRule, helper, position + 4) {
    for (;;) {
        helper.next(stream);
        const std::string& line = helper.line;
        if (!line.empty()) {
            if (holdsEndKeyword(line, "END_RULE"))
                return;
            // Stored before the end-of-stream test, so a last line without a line feed is kept.
            lines.push_back(line);
        }
        if (stream.eof())
            return;
    }
}

Rule::~Rule() = default;

void Rule::accept(ObjectVisitor& visitor) const {
    visitor.visitRule(*this);
}

} // namespace qel::ifc::def::schema
