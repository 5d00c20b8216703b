// A property set definition file: parsed, read, checked against the IFC4 schema, exported, and the
// export read and exported again until it no longer changes, which must happen by the third export.
// Then the set goes into a collection, which is queried, and its errors are listed.
#include "FuzzSupport.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using qel::ifc::def::pset::PropertySetDef;
using qel::ifc::def::xml::ExtraExportInfo;
using qel::ifc::def::xml::XmlSetErrors;

std::string exportText(const PropertySetDef& set, const ExtraExportInfo& info) {
    qel::xml::Document out;
    qel::xml::Element root = out.rootCreate(set.getElementName());
    const qel::xml::Element written = set.exportDef(root, &info);
    ifcfuzz::require(written == root, "exportDef does not return the element it was given");
    return out.toString();
}

// Reads an export back, checks it and writes it again.
std::string roundTrip(const std::string& text, std::size_t properties, const std::string& name,
                      const ExtraExportInfo& info) {
    qel::xml::Document again;
    ifcfuzz::require(static_cast<bool>(again.loadString(text)), "export is not well-formed XML");
    XmlSetErrors errors;
    const PropertySetDef reread(*again.documentElement(), errors);
    ifcfuzz::require(reread.propertyDefs.size() == properties, "export loses or adds properties");
    ifcfuzz::require(reread.name == name, "export changes the set name");
    (void)reread.checkForErrors(ifcfuzz::corpusSchema("IFC4"), errors);
    return exportText(reread, info);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return ifcfuzz::startWithSchema("IFC4");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& schema = ifcfuzz::corpusSchema("IFC4");
    qel::xml::Document document;
    XmlSetErrors errors;
    auto owned = ifcfuzz::readSet<PropertySetDef>(document, data, size, errors);
    if (!owned)
        return 0;
    const PropertySetDef& set = *owned;
    (void)set.checkForErrors(schema, errors);
    for (const auto& property : set.propertyDefs) {
        ifcfuzz::require(property->owner == &set, "property does not point at its set");
        (void)property->getEntityName();
        (void)property->getConcept();
    }

    std::size_t calls = 0;
    const ExtraExportInfo info = ifcfuzz::countingExportInfo(schema, calls);
    const std::string first = exportText(set, info);
    ifcfuzz::require(calls == set.propertyDefs.size(), "export callback not once per property");

    // Without options the export must still work (type names are then written as read).
    {
        qel::xml::Document bare;
        qel::xml::Element bareRoot = bare.rootCreate(set.getElementName());
        set.exportDef(bareRoot, nullptr);
        (void)bare.toString();
    }

    // Writing is not a fixed point at once: a list's type is written as one more list value, and a
    // bounded value without bounds writes its data type as both. One round later it must be.
    const std::string second = roundTrip(first, set.propertyDefs.size(), set.name, info);
    const std::string third = roundTrip(second, set.propertyDefs.size(), set.name, info);
    ifcfuzz::requireSameExport(second, third);

    const auto ids = ifcfuzz::identifiersOf(set.propertyDefs);
    ifcfuzz::collect(std::move(owned), std::move(errors), ids);
    return 0;
}
