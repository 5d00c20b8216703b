/*
 * Gathers the error collectors of many sets into one list by set name and renders it as text or
 * into a file. Adding uses a binary search and therefore needs the list already sorted, while
 * formatting copes with any order.
 */
#include "Format/Ifc/Def/Common/IfcXmlSetsErrors.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace qel::ifc::def::xml {

namespace {

bool setNameLess(const XmlSetErrors& a, const XmlSetErrors& b) noexcept {
    return a.setName < b.setName;
}

} // namespace

void XmlSetsErrors::vSetErrorsAdd(XmlSetErrors setErrors) {
    // With A and C present, B gets C's position and is inserted before it, while a second C finds
    // its equal there and is merged.
    const auto at = std::lower_bound(setsErrors.begin(), setsErrors.end(), setErrors, setNameLess);
    if (at != setsErrors.end() && at->setName == setErrors.setName) {
        at->errors.insert(at->errors.end(), std::make_move_iterator(setErrors.errors.begin()),
                          std::make_move_iterator(setErrors.errors.end()));
        return;
    }
    setsErrors.insert(at, std::move(setErrors));
}

std::string XmlSetsErrors::getFormattedErrors() const {
    // The host may have filled the list in any order; walk a sorted view without touching it.
    std::vector<std::reference_wrapper<const XmlSetErrors>> ordered(setsErrors.begin(), setsErrors.end());
    // A stable sort keeps collectors of equal name, possible in a list filled by the host, in
    // their list order.
    if (!std::is_sorted(setsErrors.begin(), setsErrors.end(), setNameLess))
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const XmlSetErrors& a, const XmlSetErrors& b) { return setNameLess(a, b); });
    std::string text;
    for (const XmlSetErrors& setErrors : ordered) {
        for (const XmlSetError& error : setErrors.errors) {
            text.append(setErrors.setName).append(1, ';');
            text.append(error.severity == XmlSetError::FatalError ? "FatalError;" : "Error;");
            text.append(error.subject).append(1, ';').append(error.message).append(1, '\n');
        }
    }
    return text;
}

void XmlSetsErrors::vDump(const char* path) const {
    if (path == nullptr)
        return;
    // Mode "w" truncates on opening, so an export without records leaves an empty file.
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return;
    const std::string text = getFormattedErrors();
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace qel::ifc::def::xml
