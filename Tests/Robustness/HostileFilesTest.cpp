// Files as other tools and old editors leave them, and files that are no definition files at all:
// line ends other than LF, FIFOs, devices, huge and UTF-16 files.
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaWhere.h"
#include "Platform/QelAssert.h"
#include "Platform/QelXml.h"
#include "Support/Corpus.h"
#include "Support/SchemaFixture.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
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

// Each line read, with whether the stream was at its end after it, until a read fails.
std::vector<std::pair<std::string, bool>> linesOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::pair<std::string, bool>> lines;
    for (std::string line; readSchemaLine(stream, line);)
        lines.emplace_back(line, stream.eof());
    EXPECT_TRUE(stream.eof());
    return lines;
}

// The lines of `text` are `expected`, and the end of the stream comes after the same line as in its
// LF twin: the readers decide by the end of the stream after a line.
void expectLines(const std::string& text, const std::string& lfTwin,
                 const std::vector<std::string>& expected) {
    const auto lines = linesOf(text);
    EXPECT_EQ(lines, linesOf(lfTwin));
    std::vector<std::string> texts;
    for (const auto& [line, atEnd] : lines)
        texts.push_back(line);
    EXPECT_EQ(texts, expected);
}

TEST(LineEnds, EachLineEndEndsOneLineAndTheEndComesAsWithLineFeeds) {
    const struct {
        const char* text;
        const char* lfTwin;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\rb\rc", "a\nb\nc", {"a", "b", "c"}},    {"a\rb\r", "a\nb\n", {"a", "b"}},
        {"a\r\rb\r\n", "a\n\nb\n", {"a", "", "b"}}, {"a\r\nb\n\rc\n", "a\nb\n\nc\n", {"a", "b", "", "c"}},
        {"a\nb\r", "a\nb\n", {"a", "b"}},           {"\r", "\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectLines(c.text, c.lfTwin, c.lines);
    }
}

// The reader takes the text in blocks of 64 KiB: a CRLF pair split between two blocks is one line end,
// and a line longer than a block comes whole.
TEST(LineEnds, LineEndsAtBlockBoundariesAndLongLines) {
    constexpr std::size_t kBlock = 64 * 1024;
    const std::string full(kBlock - 1, 'x');
    const std::string longLine(3 * kBlock + 5, 'y');
    const struct {
        const char* name;
        std::string text;
        std::string lfTwin;
        std::vector<std::string> lines;
    } cases[] = {
        {"CRLF split", full + "\r\nb\r\n", full + "\nb\n", {full, "b"}},
        {"CR at the block end", full + "\rb", full + "\nb", {full, "b"}},
        {"LF at the block end", full + "\nb", full + "\nb", {full, "b"}},
        {"long line", "a\r\n" + longLine + "\r\nb", "a\n" + longLine + "\nb", {"a", longLine, "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectLines(c.text, c.lfTwin, c.lines);
    }
}

namespace fs = std::filesystem;
using qel::xml::Document;
using qel::xml::ReadProblem;

fs::path scratch() {
    // Gone at exit: the folder holds a FIFO and, sparse, a file larger than the limit.
    static const ifctest::ScratchFolder dir("ifc-hostile", true);
    return dir.path();
}

fs::path write(const std::string& name, const std::string& bytes) {
    const auto path = scratch() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Each of these used to block for ever (a FIFO without a writer) or to fill the memory.
TEST(DefinitionFile, WhatIsNoRegularFileIsRefusedUnread) {
    const auto fifo = scratch() / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = scratch() / "huge.xml";
    std::ofstream(huge).close();
    // Sparse: the size is what counts, no byte of it is written or read.
    fs::resize_file(huge, Document::kMaxFileBytes + 1);
    const struct {
        fs::path path;
        ReadProblem problem;
        const char* says;
    } cases[] = {
        {fifo, ReadProblem::eNotAFile, "is a FIFO, not a regular file"},
        {"/dev/zero", ReadProblem::eNotAFile, "is a character device"},
        {scratch(), ReadProblem::eNotAFile, "is a folder"},
        {huge, ReadProblem::eTooLarge, "more than 64 MiB"},
        {scratch() / "missing.xml", ReadProblem::eCannotOpen, "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Document document;
        ASSERT_TRUE(document.loadString("<a/>"));
        const auto result = document.loadFile(c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.readable);
        EXPECT_EQ(result.readProblem, c.problem);
        EXPECT_NE(result.description.find(c.path.string()), std::string::npos) << result.description;
        EXPECT_NE(result.description.find(c.says), std::string::npos) << result.description;
        EXPECT_FALSE(document.documentElement());
    }
}

// Serves zeros for ever, as a device would through a stream.
class EndlessBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        setg(zeros_, zeros_, zeros_ + sizeof zeros_);
        return 0;
    }

private:
    char zeros_[4096] = {};
};

TEST(DefinitionFile, AnEndlessStreamStopsAtTheLimit) {
    EndlessBuffer endless;
    std::istream stream(&endless);
    Document document;
    const auto result = document.loadStream(stream);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.readProblem, ReadProblem::eTooLarge);
}

TEST(DefinitionFile, Utf16IsNamed) {
    const std::string xml = "<?xml version=\"1.0\"?>\n<PropertySetDef/>\n";
    std::string le, be;
    for (const char c : xml) {
        le += c, le += '\0';
        be += '\0', be += c;
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"LE with BOM", "\xff\xfe" + le},
        {"BE with BOM", "\xfe\xff" + be},
        {"LE without BOM", le},
        {"BE without BOM", be},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        const auto result = document.loadFile(write("utf16.xml", c.bytes));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.readable);
        EXPECT_NE(result.description.find("UTF-16; UTF-8 is expected"), std::string::npos)
            << result.description;
    }
    Document document;
    EXPECT_TRUE(document.loadFile(write("utf8.xml", "\xef\xbb\xbf" + xml)));
}

} // namespace
