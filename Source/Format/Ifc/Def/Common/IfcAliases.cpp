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
        // Made empty where it lies, then filled: moving a short text copies its bytes, so an entry
        // built beside and moved in costs its three texts twice.
        Entry& entry = entries.emplace_back();
        entry.locale.vAssign(lang->getValue());
        entry.value.assign(text->getNodeValue());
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
