// Files as other tools and old editors leave them, and files that are no definition files at all:
// line ends other than LF, FIFOs, devices, huge and UTF-16 files.
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/QelAssert.h"
#include "Support/Corpus.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t at = 0;
    for (auto hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
        out.append(text, at, hit - at).append(to);
        at = hit + from.size();
    }
    return out.append(text, at);
}

// Everything the reader takes from the text: names, kinds, supertypes, attributes, rules.
std::string fingerprint(const Schema& schema) {
    std::ostringstream out;
    out << schema.schemaName << '\n';
    for (const auto& [key, object] : schema.objectsByName) {
        out << key << ' ' << object->objectType;
        if (const auto* entity = dynamic_cast<const Entity*>(object)) {
            out << " < " << (entity->pSupertype ? entity->pSupertype->name : "-");
            for (const auto& attribute : entity->attributes)
                out << ' ' << attribute.name << ':' << attribute.typeText;
            out << " where " << (entity->pWhere ? entity->pWhere->rules.size() : 0);
        } else if (const auto* type = dynamic_cast<const Type*>(object)) {
            out << " = " << type->underlyingText << " where "
                << (type->pWhere ? type->pWhere->rules.size() : 0);
        }
        out << '\n';
    }
    return out.str();
}

TEST(LineEnds, CarriageReturnsReadLikeLineFeeds) {
    IFC_REQUIRE_CORPUS();
    qel::assert::Assert::setEnabled(false);
    const std::string lf = ifctest::readFile(ifctest::dataDir() / "express" / "IFC4.exp");
    const auto expected = ifctest::loadSchema(lf);
    ASSERT_TRUE(expected);
    ASSERT_GT(expected->objects.size(), 1000u);
    const std::string want = fingerprint(*expected);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"CR", replaceAll(lf, "\n", "\r")},
        {"CRLF", replaceAll(lf, "\n", "\r\n")},
        {"CR without a final line end", replaceAll(lf, "\n", "\r").substr(0, lf.size() - 1)},
        // Lines joined by a lone CR inside otherwise LF text, as a half-converted file has them.
        {"mixed", replaceAll(replaceAll(lf, ";\n", ";\r"), "\r\r", "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto schema = ifctest::loadSchema(c.text);
        ASSERT_TRUE(schema);
        EXPECT_EQ(fingerprint(*schema), want);
    }
}

TEST(LineEnds, EachLineEndEndsOneLine) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\rb\rc", {"a", "b", "c"}},           {"a\rb\r", {"a", "b"}}, {"a\r\rb\r\n", {"a", "", "b"}},
        {"a\r\nb\n\rc\n", {"a", "b", "", "c"}}, {"\r", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream stream(c.text);
        std::vector<std::string> lines;
        std::string line;
        // The readers stop at the end of the stream after the line that met it, as they do for LF text.
        while (readSchemaLine(stream, line)) {
            lines.push_back(line);
            if (stream.eof())
                break;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_FALSE(readSchemaLine(stream, line));
        EXPECT_TRUE(stream.eof());
    }
}

} // namespace
