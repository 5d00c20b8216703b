#include "Format/Ifc/Def/Common/IfcAliases.h"

#include "Format/Ifc/Def/Common/IfcBatch.h"

namespace qel::ifc::def::xml {

void Aliases::vAliasAdd(const qel::xml::const_Element& container, std::string_view itemTag) {
    struct Found {
        std::string_view lang;
        std::string_view text;
    };
    Batch<Found, 8> found;
    const auto add = [this](const Found* items, std::size_t count) {
        vRoomFor(entries, count);
        for (std::size_t i = 0; i < count; ++i) {
            // Made empty where it lies, then filled: an entry built beside and moved in would copy
            // its short texts twice.
            Entry& entry = entries.emplace_back();
            entry.locale.vAssign(items[i].lang);
            entry.value.assign(items[i].text);
        }
    };
    for (auto child = container.FirstElementChildGet(); child; child = child->NextElementSiblingGet()) {
        if (child->tagName() != itemTag)
            continue;
        // The text first: a quarter of the items are empty ("<DefinitionAlias lang="en" />"), and a
        // child is one step where the attribute is a search by name.
        const auto text = child->FirstChildGet();
        if (!text)
            continue;
        const auto lang = child->AttributeNodeGet("lang");
        if (!lang)
            continue;
        found.vAdd(Found{lang->getValue(), text->getNodeValue()}, add);
    }
    found.vFlush(add);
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
