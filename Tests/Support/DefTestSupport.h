#pragma once

// Small helpers of the tests of definition files: XML text to read from, errors as text.

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Platform/QelXml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ifctest {

/// A parsed XML text and its root element; the root is empty (and the test fails) when the text does
/// not parse.
struct ParsedXml {
    qel::xml::Document document;
    qel::xml::Element root;
};

inline ParsedXml parseXml(std::string_view text) {
    ParsedXml parsed;
    const auto result = parsed.document.loadString(text);
    EXPECT_TRUE(result.ok) << result.description << "\n" << text;
    if (auto root = parsed.document.documentElement())
        parsed.root = *root;
    return parsed;
}

/// "subject|message" a line for each error record.
inline std::string errorText(const qel::ifc::def::xml::XmlSetErrors& errors) {
    std::string text;
    for (const auto& error : errors.errors)
        text.append(error.subject).append(1, '|').append(error.message).append(1, '\n');
    return text;
}

} // namespace ifctest
