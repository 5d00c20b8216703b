#pragma once

#include "Platform/QelXml.h"

#include <string>
#include <string_view>
#include <vector>

namespace ifctest {

/// A compact one-line picture of an element and everything under it, for comparing export shapes:
/// tag, then attributes as [name=value ...] in document order, then the children in braces, text
/// nodes in double quotes. <A x="1"><B>t</B><C/></A> gives A[x=1]{B{"t"}C}.
inline std::string xmlShape(const qel::xml::const_Node& node) {
    if (node.isText())
        return "\"" + std::string(node.getNodeValue()) + "\"";
    std::string text(node.getNodeName());
    if (const auto attributes = node.AttributesGet(); attributes && attributes->LengthGet() > 0) {
        text += '[';
        for (std::size_t i = 0; i < attributes->LengthGet(); ++i) {
            const auto attribute = attributes->ItemGet(i);
            if (i > 0)
                text += ' ';
            text.append(attribute.getNodeName()).append(1, '=').append(attribute.getNodeValue());
        }
        text += ']';
    }
    std::string children;
    for (const auto child : node.ChildNodesGet())
        children += xmlShape(child);
    if (!children.empty())
        text.append(1, '{').append(children).append(1, '}');
    return text;
}

/// The values of every attribute that begins with `start` (name, equals sign, quote) in the XML
/// text `text`, in the order they stand.
inline std::vector<std::string> attributeValues(const std::string& text, std::string_view start) {
    std::vector<std::string> values;
    for (auto at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
        at += start.size();
        const auto end = text.find('"', at);
        values.push_back(text.substr(at, end - at));
    }
    return values;
}

} // namespace ifctest
