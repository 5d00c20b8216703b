// A quantity set definition file: parsed, read, checked against the IFC4 schema (the set and every
// quantity), exported under a parent element, and the export read and exported again until it no
// longer changes, which must happen by the third export. Then the set goes into a collection, which
// is queried, and its errors are listed.
#include "FuzzSupport.h"

#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using qel::ifc::def::qto::QuantitySetDef;
using qel::ifc::def::xml::ExtraExportInfo;
using qel::ifc::def::xml::XmlSetErrors;

std::string exportText(const QuantitySetDef& set, const ExtraExportInfo* info) {
    qel::xml::Document out;
    qel::xml::Element parent = out.rootCreate("Sets");
    const qel::xml::Element written = set.exportDef(parent, info);
    ifcfuzz::require(written.tagName() == "QtoSetDef", "exportDef does not return the new QtoSetDef");
    const auto child = parent.FirstElementChildGet();
    ifcfuzz::require(child && *child == written && !written.NextElementSiblingGet(),
                     "exportDef does not append exactly one element");
    return out.toString();
}

void check(const QuantitySetDef& set, XmlSetErrors& errors) {
    const auto& schema = ifcfuzz::corpusSchema("IFC4");
    (void)set.checkForErrors(schema, errors);
    for (const auto& quantity : set.quantityDefs) {
        ifcfuzz::require(quantity->owner == &set, "quantity does not point at its set");
        (void)quantity->checkForErrors(schema, errors);
        (void)quantity->getEntityName();
        if (quantity->type) {
            (void)quantity->type->getQtoType();
            (void)quantity->type->sValueAttribute();
            (void)quantity->type->sMeasureType();
        }
    }
}

// Reads an export back, checks it and writes it again.
std::string roundTrip(const std::string& text, const QuantitySetDef& original, const ExtraExportInfo& info) {
    qel::xml::Document again;
    ifcfuzz::require(static_cast<bool>(again.loadString(text)), "export is not well-formed XML");
    const auto written = again.documentElement()->FirstElementChildGet();
    ifcfuzz::require(written.has_value(), "export lost the QtoSetDef element");
    XmlSetErrors errors;
    const QuantitySetDef reread(*written, errors);
    ifcfuzz::require(reread.quantityDefs.size() == original.quantityDefs.size(),
                     "export loses or adds quantities");
    ifcfuzz::require(reread.name == original.name, "export changes the set name");
    check(reread, errors);
    return exportText(reread, &info);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return ifcfuzz::startWithSchema("IFC4");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qel::xml::Document document;
    XmlSetErrors errors;
    auto owned = ifcfuzz::readSet<QuantitySetDef>(document, data, size, errors);
    if (!owned)
        return 0;
    const QuantitySetDef& set = *owned;
    check(set, errors);

    std::size_t calls = 0;
    const ExtraExportInfo info = ifcfuzz::countingExportInfo(ifcfuzz::corpusSchema("IFC4"), calls);
    const std::string first = exportText(set, &info);
    ifcfuzz::require(calls == set.quantityDefs.size(), "export callback not once per quantity");
    (void)exportText(set, nullptr);

    // An alias whose value is empty is written but not read back, so the text may change once; one
    // round later it must no longer change.
    const std::string second = roundTrip(first, set, info);
    const std::string third = roundTrip(second, set, info);
    ifcfuzz::requireSameExport(second, third);

    const auto ids = ifcfuzz::identifiersOf(set.quantityDefs);
    ifcfuzz::collect(std::move(owned), std::move(errors), ids);
    return 0;
}
