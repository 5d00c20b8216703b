#include "Format/Ifc/Def/IfcSchemaPset.h"

namespace qel::ifc::def {

SchemaPset::~SchemaPset() = default;

} // namespace qel::ifc::def
