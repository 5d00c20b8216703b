#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"

namespace qel::ifc::def::xmlschema {

Config::Config(SchemaPset&, std::istream&) {}
Config::~Config() = default;

} // namespace qel::ifc::def::xmlschema
