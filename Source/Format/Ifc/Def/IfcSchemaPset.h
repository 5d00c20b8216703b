#pragma once

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/IfcSchemaPsetExport.h"

namespace qel::ifc::def {

/// A schema together with the definition view the host queries. The host's creation callable of the
/// loader constructs it from the schema stream.
class IFCSCHEMAPSET_EXPORT SchemaPset : public schema::Schema {
public:
    using schema::Schema::Schema;
    ~SchemaPset() override;
};

} // namespace qel::ifc::def
