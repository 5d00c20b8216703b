#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string_view>

namespace qel::ifc::def::schema {

class Schema;

/// What a name stands for, as far as the rule grammar cares.
enum class ExpressNameKind : std::int32_t { eOther, eEntity, eType };

/// The one question the expression parser asks about the names it meets.
class IFCSCHEMAPSET_EXPORT ExpressNameKinds {
public:
    virtual ~ExpressNameKinds();

    /// eEntity for an entity, eType for a defined type, eOther for anything else or an unknown name;
    /// letter case does not matter.
    virtual ExpressNameKind nameKindGet(std::string_view name) const = 0;
};

/// The answers of a schema: its entities and defined types, looked up ignoring letter case. Holds a
/// reference to the schema, which must outlive it.
class IFCSCHEMAPSET_EXPORT SchemaNameKinds final : public ExpressNameKinds {
public:
    explicit SchemaNameKinds(const Schema& schema) : schema_(schema) {}

    ExpressNameKind nameKindGet(std::string_view name) const override;

private:
    const Schema& schema_;
};

} // namespace qel::ifc::def::schema
