/*
 * Appends error records that own copies of both texts, so the caller's views may expire.
 */
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"

namespace qel::ifc::def::xml {

void XmlSetErrors::vErrorAdd(std::string_view subject, std::string_view message) {
    errors.push_back(XmlSetError{XmlSetError::Error, std::string(subject), std::string(message)});
}

} // namespace qel::ifc::def::xml
