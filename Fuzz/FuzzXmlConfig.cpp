// An ifcXML configuration read for the IFC4 schema. Every link it writes into the schema must point at
// one of its own records; the links are cleared again afterwards, so that the next input starts from
// the schema as it was loaded.
#include "FuzzSupport.h"

#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlAttribute.h"
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

namespace {

using qel::ifc::def::schema::Entity;

template <typename Record>
std::set<const Record*> owned(const std::vector<std::unique_ptr<Record>>& records) {
    std::set<const Record*> pointers;
    for (const auto& record : records)
        pointers.insert(record.get());
    return pointers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return ifcfuzz::startWithSchema("IFC4");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& schema = ifcfuzz::corpusSchema("IFC4");
    std::istringstream stream{std::string(ifcfuzz::asText(data, size))};
    {
        const qel::ifc::def::xmlschema::Config config(schema, stream);
        const auto attributes = owned(config.attributes);
        const auto inverses = owned(config.inverses);
        std::size_t linked = 0;
        for (auto& [nameUpper, object] : schema.objects) {
            auto* entity = dynamic_cast<Entity*>(object.get());
            if (!entity)
                continue;
            for (auto& attribute : entity->attributes) {
                if (attribute.xmlConfig) {
                    ifcfuzz::require(attributes.count(attribute.xmlConfig) == 1,
                                     "attribute links outside the configuration");
                    ++linked;
                }
                attribute.xmlConfig = nullptr;
            }
            for (auto& inverse : entity->inverseAttributes) {
                if (inverse.xmlConfig) {
                    ifcfuzz::require(inverses.count(inverse.xmlConfig) == 1,
                                     "inverse links outside the configuration");
                    ++linked;
                }
                inverse.xmlConfig = nullptr;
            }
        }
        ifcfuzz::require(linked <= config.attributes.size() + config.inverses.size(),
                         "more links than records");
    }
    return 0;
}
