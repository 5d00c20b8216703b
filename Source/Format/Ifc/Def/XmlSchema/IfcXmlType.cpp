/*
 * Walks a type entry purely to report names and children it does not expect; the Config and schema
 * parameters stay unnamed since neither is touched.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlType.h"

#include "Format/Ifc/Def/XmlSchema/IfcXmlCommon.h"
#include "Platform/QelAssert.h"

namespace qel::ifc::def::xmlschema {

void Type::vRead(Config&, SchemaPset&, const qel::xml::const_Element& element) {
    // The values go unread: an accepted name passes whatever its text says.
    detail::forEachXmlAttribute(element, [](std::string_view name, std::string_view) {
        if (name != "select" && name != "map" && name != "keep")
            QEL_SOFT_FAIL("Unknown attribute",
                          "qel::ifc::def::xmlschema::Type::vRead::<lambda_1>::operator ()");
    });
    detail::forEachChildElement(element, [](const qel::xml::const_Element&) {
        QEL_SOFT_FAIL("Unknown element", "qel::ifc::def::xmlschema::Type::vRead::<lambda_2>::operator ()");
    });
}

} // namespace qel::ifc::def::xmlschema
