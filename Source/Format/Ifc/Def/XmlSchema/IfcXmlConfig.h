#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <iosfwd>

namespace qel::ifc::def {
class SchemaPset;
}

namespace qel::ifc::def::xmlschema {

/// The ifcXML configuration of one schema, read from an ISO 10303-28 configuration stream; it links
/// its records into the schema's attributes. Problems in the file are soft assertions.
class IFCSCHEMAPSET_EXPORT Config {
public:
    Config(SchemaPset& schema, std::istream& stream);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;
};

} // namespace qel::ifc::def::xmlschema
