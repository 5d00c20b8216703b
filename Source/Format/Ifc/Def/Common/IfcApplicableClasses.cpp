/*
 * Splits a class text at its first slash into class and predefined type, and joins the two again
 * on export.
 */
#include "Format/Ifc/Def/Common/IfcApplicableClasses.h"

#include "Platform/QelText.h"

namespace qel::ifc::def::xml {

ApplicableClasses::ApplicableClasses(std::string text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) {
        className = std::move(text);
    } else {
        // The tail is copied before the cut removes it: in "IfcWall/SOLIDWALL" slash is 7, so the
        // copy starts at 8 and resize(7) leaves "IfcWall".
        predefinedType.assign(text, slash + 1);
        text.resize(slash);
        className = std::move(text);
    }
    if (!className.empty())
        classNameHash = qel::nameHash(className);
}

void ApplicableClasses::vExport(qel::xml::Element& parent) const {
    auto element = parent.ElementNodeAppend("ClassName");
    if (predefinedType.empty()) {
        element.boTextNodeAppend(className);
        return;
    }
    std::string text;
    text.reserve(className.size() + 1 + predefinedType.size());
    text.append(className).append(1, '/').append(predefinedType);
    element.boTextNodeAppend(text);
}

} // namespace qel::ifc::def::xml
