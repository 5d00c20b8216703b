#include "Format/Ifc/Def/Common/IfcAliases.h"

namespace qel::ifc::def::xml {

void Aliases::vAliasAdd(const qel::xml::const_Element& container, std::string_view itemTag) {
    for (auto child = container.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        if (child->tagName() != itemTag)
            continue;
        const auto lang = child->AttributeNodeGet("lang");
        if (!lang)
            continue;
        const auto text = child->FirstChildGet();
        if (!text)
            continue;
        // The text is assigned where the entry lies rather than built beside it and moved in. Braces,
        // not emplace_back: clang 14 does not make aggregates from parentheses.
        entries.push_back(Entry{qel::locale::Locale::get(lang->getValue()), {}});
        entries.back().value.assign(text->getNodeValue());
    }
}

std::string Aliases::sValueFromLanguage(const qel::locale::Locale& wanted) const {
    for (const Entry& entry : entries)
        if (entry.locale == wanted)
            return entry.value;
    if (wanted.getCountry().empty())
        return {};
    // The language made a locale of its own, as a "lang" text is read: "zh-Hant" then finds "zh-Hant".
    const auto language = qel::locale::Locale::get(wanted.getLanguage());
    for (const Entry& entry : entries)
        if (entry.locale == language)
            return entry.value;
    return {};
}

void Aliases::vExport(qel::xml::Element& parent, std::string_view containerTag,
                      std::string_view itemTag) const {
    if (entries.empty())
        return;
    auto container = parent.ElementNodeAppend(containerTag);
    for (const Entry& entry : entries) {
        auto item = container.ElementNodeAppend(itemTag);
        item.vAttributeSet("lang", entry.locale.getCombined());
        item.boTextNodeAppend(entry.value);
    }
}

} // namespace qel::ifc::def::xml
