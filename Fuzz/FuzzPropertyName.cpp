// A qualified name for findPropertyTypeName over the IFC4 schema with every IFC4 property and quantity
// set of the corpus registered as its standard definitions.
#include "FuzzSupport.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/PropertyNameSearcher.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelXml.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

// The sets are gathered in a local collection and handed over in one move, so the shared instance
// receives them all at once.
void registerCorpusSets() {
    auto& schema = ifcfuzz::corpusSchema("IFC4");
    SchemaPropertySetDefinitions definitions;
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ifcfuzz::dataDir() / "psd" / "IFC4"))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(entry.path());
    // Directory iteration has no defined order. Sorting fixes the order in which sets are added,
    // so a crashing input meets the same registrations on the next run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        qel::xml::Document document;
        // A file that does not parse is skipped, whereas one that cannot be opened aborts inside
        // readFile.
        if (!document.loadString(ifcfuzz::readFile(file)))
            continue;
        const auto root = document.documentElement();
        xml::XmlSetErrors errors;
        std::unique_ptr<xml::SetDef> set;
        // Any root other than QtoSetDef is read as a property set.
        if (root->tagName() == "QtoSetDef")
            set = std::make_unique<qto::QuantitySetDef>(*root, errors);
        else
            set = std::make_unique<pset::PropertySetDef>(*root, errors);
        definitions.xmlSetAdd(schema, std::move(set), errors);
    }
    // Must come before the move below empties the collection. It stops a run on a folder without
    // usable sets, where lookups would have nothing to find.
    ifcfuzz::require(!definitions.setsByName.empty(), "no IFC4 set registered");
    SchemaContextAndPropertySetDefinitions::instance().addPropertySets({schema.schemaName, true},
                                                                       std::move(definitions));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ifcfuzz::quietAsserts();
    registerCorpusSets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& schema = ifcfuzz::corpusSchema("IFC4");
    const std::string_view name = ifcfuzz::asText(data, size);
    const auto type = qel::ifc::findPropertyTypeName(name, schema);
    // "Pset_WallCommon" must give no type or an empty one; for "Pset_WallCommon.IsExternal" any
    // answer passes.
    if (name.find('.') == std::string_view::npos)
        ifcfuzz::require(!type || type->empty(), "a name without a dot gives a type");
    return 0;
}
