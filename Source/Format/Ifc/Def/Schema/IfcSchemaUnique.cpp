/*
 * Appends one labelled entry per call, splitting the names out of the reader's current line; a
 * repeated label gives a second entry, not a merge.
 */
#include "Format/Ifc/Def/Schema/IfcSchemaUnique.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"

#include <utility>

namespace qel::ifc::def::schema {

void Unique::vUniqueAdd(const Entity&, std::string label, const ReadLineHelper& helper,
                        std::uint64_t position) {
    rules.push_back(UniqueRule{std::move(label), sListFromStringCommaSep(helper.line, position)});
}

} // namespace qel::ifc::def::schema
