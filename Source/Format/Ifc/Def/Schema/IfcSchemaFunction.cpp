/*
 * Collects the body of a function declaration as raw lines, without parsing them, and passes the
 * finished object to visitors.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"

#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"

#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/WordFind.h"

#include <istream>

namespace qel::ifc::def::schema {

// "FUNCTION" has 8 letters, so with the keyword at 0 the name search starts at 8.
Function::Function(const Schema&, ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : ObjectBase(eFunction, helper, position + 8) {
    for (;;) {
        helper.next(stream);
        const std::string& line = helper.line;
        if (!line.empty()) {
            if (holdsEndKeyword(line, "END_FUNCTION"))
                return;
            lines.push_back(line);
        }
        // Tested after the line is stored, so text that arrives together with the end of the
        // stream is kept.
        if (stream.eof())
            return;
    }
}

Function::~Function() = default;

void Function::accept(ObjectVisitor& visitor) const {
    visitor.visitFunction(*this);
}

} // namespace qel::ifc::def::schema
