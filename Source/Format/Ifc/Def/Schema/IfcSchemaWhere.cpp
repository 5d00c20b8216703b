#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"

#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Platform/QelException.h"

#include <istream>

namespace qel::ifc::def::schema {

WhereRule::WhereRule(std::string labelText, std::unique_ptr<Expression> tree)
    : label(std::move(labelText)), expression(std::move(tree)) {}
WhereRule::WhereRule(WhereRule&&) noexcept = default;
WhereRule& WhereRule::operator=(WhereRule&&) noexcept = default;
WhereRule::~WhereRule() = default;

Where::Where(const Schema&, ReadLineHelper& helper, std::uint64_t, std::istream& stream) {
    // Interim line collection until the rule parser lands.
    bool inRule = false;
    for (;;) {
        if (!readSchemaLine(stream, helper.line) && !stream.eof())
            throw qel::exception();
        const std::string& line = helper.line;
        const bool starts = !inRule && !line.empty() && line.find(':') != std::string::npos;
        if (starts || inRule) {
            lines.push_back(line);
            inRule = line.find(';') == std::string::npos;
        }
        if (line.size() >= 4 && line.find("END_") != std::string::npos)
            return;
        if (stream.eof())
            return;
    }
}

Where::~Where() = default;

void Where::parseRules(const Schema&) {}

} // namespace qel::ifc::def::schema
