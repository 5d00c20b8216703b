#pragma once

#include "Platform/QelXml.h"

#include <string>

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

} // namespace ifctest
