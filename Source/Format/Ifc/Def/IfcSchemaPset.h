#pragma once

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <iosfwd>
#include <memory>
#include <vector>

namespace qel::ifc::def {

namespace xmlschema {
class Config;
}

/// A schema together with the definition view the host queries. The host's creation callable of the
/// loader constructs it from the schema stream.
class IFCSCHEMAPSET_EXPORT SchemaPset : public schema::Schema {
public:
    /// Reads the schema part from `stream` as Schema does; no configuration yet.
    SchemaPset(std::istream& stream, const std::string& line, std::uint64_t position);
    ~SchemaPset() override;

    /// Reads an ifcXML configuration for this schema and makes it the current `config`; earlier
    /// configurations stay alive, since attributes it does not name still link into them. When
    /// reading throws, `config` is unchanged.
    void vXmlSchemaConfigInit(std::istream& stream);

    /// The newest ifcXML configuration; empty until one is read.
    std::unique_ptr<xmlschema::Config> config;

private:
    std::vector<std::unique_ptr<xmlschema::Config>> earlierConfigs_;
};

} // namespace qel::ifc::def
