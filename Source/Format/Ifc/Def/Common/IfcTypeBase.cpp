/*
 * Supplies the default check for value kinds, which passes without consulting the schema.
 */
#include "Format/Ifc/Def/Common/IfcTypeBase.h"

namespace qel::ifc::def::xml {

TypeBase::~TypeBase() = default;

bool TypeBase::checkForErrors(const qel::ifc::def::schema::Schema&, XmlSetErrors&) const {
    return true;
}

} // namespace qel::ifc::def::xml
