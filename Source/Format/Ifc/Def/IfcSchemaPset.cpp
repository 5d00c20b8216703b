#include "Format/Ifc/Def/IfcSchemaPset.h"

#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

namespace qel::ifc::def {

SchemaPset::SchemaPset(std::istream& stream, const std::string& line, std::uint64_t position)
    : schema::Schema(stream, line, position) {}

SchemaPset::~SchemaPset() {
    // The newest configuration goes first, then the earlier ones, before the schema part.
    config.reset();
    earlierConfigs_.clear();
}

void SchemaPset::vXmlSchemaConfigInit(std::istream& stream) {
    auto next = std::make_unique<xmlschema::Config>(*this, stream);
    if (config)
        earlierConfigs_.push_back(std::move(config));
    config = std::move(next);
}

} // namespace qel::ifc::def
