/*
 * Checks the XML layer from parsing through navigation and changes to writing, along with the
 * positions and source text it keeps for parsed nodes. A Document is filled by loadString,
 * loadFile or loadStream, or built from rootCreate, and is then walked through wrappers that test
 * false when there is no such node. Loading reports failure in a result object, while an exception
 * thrown by the stream passes through. Positions and source text belong to what was parsed: nodes
 * made in code have neither, and a change to the tree withdraws the source text.
 */
#include "Platform/QelXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qel::xml::const_Node;
using qel::xml::Document;

// The input mixes what a walk has to tell apart: a processing instruction before the root, text
// beside elements, a comment, an empty element, one that holds a single space, and entities to be
// resolved.
TEST(QelXml, WalksElementsAttributesAndText) {
    Document doc;
    ASSERT_TRUE(doc.loadString(R"(<?xml version="1.0"?>
<?xml-stylesheet type="text/xsl" href="x.xsl"?>
<PropertySetDef xmlns="urn:x" ifdguid="abc" templatetype="PSET_TYPEDRIVENOVERRIDE">
  text<Name>Pset_WallCommon</Name><!-- c --><Empty /><Blank> </Blank>
  <Definition>a &amp; b &lt; c</Definition>
</PropertySetDef>)"));
    auto root = doc.documentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tagName(), "PropertySetDef");
    EXPECT_TRUE(root->boNodeNameIs("PropertySetDef"));
    EXPECT_EQ(root->AttributeNodeGet("ifdguid")->getValue(), "abc");
    // Attribute names are matched with their letter case, as XML requires.
    EXPECT_FALSE(root->AttributeNodeGet("IFDGUID"));

    std::vector<std::string> names;
    // Stepping by element siblings passes over the text and the comment in between, and an empty
    // result ends the loop.
    for (auto e = root->FirstElementChildGet(); e; e = e->NextElementSiblingGet())
        names.emplace_back(e->tagName());
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Empty", "Blank", "Definition"}));

    auto name = root->FirstElementChildGet();
    EXPECT_EQ(name->FirstChildGet()->getNodeValue(), "Pset_WallCommon");
    auto empty = name->NextElementSiblingGet();
    EXPECT_FALSE(empty->FirstChildGet());
    // A space that is an element's whole content is kept as text, unlike the line breaks and
    // indentation between elements, which are not counted as text further down.
    EXPECT_EQ(empty->NextElementSiblingGet()->FirstChildGet()->getNodeValue(), " ");
    EXPECT_EQ(empty->NextElementSiblingGet()->NextElementSiblingGet()->FirstChildGet()->getNodeValue(),
              "a & b < c");

    auto attrs = root->AttributesGet();
    ASSERT_TRUE(attrs);
    ASSERT_EQ(attrs->LengthGet(), 3u);
    // A namespace declaration is listed like any other attribute, in the order written.
    EXPECT_EQ(attrs->ItemGet(0).getNodeName(), "xmlns");
    EXPECT_EQ(qel::xml::const_Attr::toWrapper(attrs->ItemGet(2))->getValue(), "PSET_TYPEDRIVENOVERRIDE");
    // An index past the end gives an empty node and no error. Likewise, converting an attribute to
    // an element gives an empty wrapper, so the conversion doubles as a type check.
    EXPECT_FALSE(attrs->ItemGet(3));
    EXPECT_FALSE(qel::xml::const_Element::toWrapper(attrs->ItemGet(0)));

    std::size_t elements = 0, texts = 0;
    for (const_Node n : root->ChildNodesGet()) {
        elements += n.isElement();
        texts += n.isText();
    }
    EXPECT_EQ(elements, 4u);
    // The one text is the word before the first element. The whitespace after the later elements
    // makes no node of its own, and the comment counts neither as element nor as text.
    EXPECT_EQ(texts, 1u);
}

TEST(QelXml, BuildsAndWritesDocuments) {
    Document doc;
    auto root = doc.rootCreate("QtoSetDef");
    root.vAttributeSet("templatetype", "A");
    // Setting a name again replaces the value, so the output below has one attribute. Escaping is
    // left to the writer.
    root.vAttributeSet("templatetype", "B & \"C\"");
    root.ElementNodeAppend("Name").boTextNodeAppend("Qto_WallBaseQuantities");
    root.ElementNodeAppend("Empty");
    const std::string text = doc.toString("\t");
    // An element that holds just text stays on one line, because indentation inside it would
    // become part of its value.
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<QtoSetDef templatetype=\"B &amp; &quot;C&quot;\">\n"
                    "\t<Name>Qto_WallBaseQuantities</Name>\n\t<Empty />\n</QtoSetDef>\n");
    Document again;
    ASSERT_TRUE(again.loadString(text));
    EXPECT_EQ(again.toString("\t"), text);
}

TEST(QelXml, WrittenTextReadsBackByteForByte) {
    // Holds the characters a round trip may lose: a CR LF pair, a lone LF's counterpart in the
    // tab, markup characters, quotes and a three-byte UTF-8 character.
    const std::string value = "a\r\nb\tc & <d> \"e\" \xe6\x97\xa5";
    Document doc;
    auto root = doc.rootCreate("R");
    root.vAttributeSet("v", value);
    root.ElementNodeAppend("T").boTextNodeAppend(value);
    Document again;
    ASSERT_TRUE(again.loadString(doc.toString()));
    auto r = again.documentElement();
    EXPECT_EQ(r->AttributeNodeGet("v")->getValue(), value);
    EXPECT_EQ(r->FirstElementChildGet()->FirstChildGet()->getNodeValue(), value);
    // XML parsers turn raw line breaks and tabs in attributes into spaces, so there CR, LF and tab
    // are written as character references. In element text just CR needs one, as a raw CR LF would
    // be read back as LF. Quotes are escaped in the attribute alone, and an empty indent writes
    // everything without added line breaks.
    EXPECT_EQ(again.toString(""),
              "<?xml version=\"1.0\"?><R v=\"a&#13;&#10;b&#9;c &amp; &lt;d&gt; &quot;e&quot; \xe6\x97\xa5\">"
              "<T>a&#13;\nb\tc &amp; &lt;d&gt; \"e\" \xe6\x97\xa5</T></R>");
}

TEST(QelXml, ReportsWhereParsingFailed) {
    struct Case {
        const char* name;
        const char* text;
        std::size_t line, column;
    };
    const Case cases[] = {
        {"unclosed tag", "<a>\n  <b>\n</a>", 3, 3},
        {"text without element", "not xml", 1, 8},
        {"empty", "", 1, 1},
        // Counted as node positions are: a UTF-8 sequence is one column, a lone CR ends a line.
        {"wide characters before", "<a>\xc3\xa9\xe6\x97\xa5</b>", 1, 8},
        {"carriage returns", "<a>\r  <b>\r</a>", 3, 3},
        {"at the end after a wide character", "<a>\xc3\xa9", 1, 5},
        // At the text's last byte, which may be the LF of a CR LF: the line end, as after a lone LF.
        {"at the end after LF", "<a>\n\n", 2, 1},
        {"at the end after CR LF", "<a>\r\n\r\n", 2, 1},
        {"after a byte order mark", "\xEF\xBB\xBF<a>", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        auto r = doc.loadString(c.text);
        EXPECT_FALSE(r.ok);
        // The text was available and merely malformed; readable turns false when the input itself
        // could not be obtained, as with the paths below.
        EXPECT_TRUE(r.readable);
        EXPECT_FALSE(r.description.empty());
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.column, c.column);
        // A failed load leaves no partial tree behind.
        EXPECT_FALSE(doc.documentElement());
    }
    // The second path exists but is a directory, which must fail like a missing file and not pass
    // as empty text.
    for (const char* path : {"/nonexistent/file.xml", "/"}) {
        SCOPED_TRACE(path);
        Document doc;
        auto r = doc.loadFile(path);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.readable);
        EXPECT_NE(r.description.find(path), std::string::npos);
        EXPECT_FALSE(doc.documentElement());
    }
}

// The prefix is not declared in the text and still parses, because names are taken as written and
// namespaces are not resolved. A stream that does not parse gives an empty result.
TEST(QelXml, FileParsesStreams) {
    std::istringstream good("<cnf:configuration id=\"IFC4\"/>");
    qel::xml::File file(nullptr, qel::xml::VerboseLevel{4}, qel::xml::ValidateLevel{0});
    auto root = file.parse(good, "", nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tagName(), "cnf:configuration");
    std::istringstream bad("<<<");
    EXPECT_FALSE(file.parse(bad, "", nullptr));
}

TEST(QelXml, BooleansFromText) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Letter case and surrounding spaces do not matter, but the whole text has to match, so
    // "truex" is refused. The empty optional keeps an unreadable value apart from a genuine false.
    for (const auto& c : {Case{"true", true}, Case{"FALSE", false}, Case{" 1 ", true}, Case{"0", false},
                          Case{"yes", std::nullopt}, Case{"", std::nullopt}, Case{"truex", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(const_Node::from_string<bool>(c.text), c.value);
    }
}

} // namespace

namespace {

// A stream buffer that hands out a few bytes and then fails the way a broken device does.
class ThrowingBuffer : public std::streambuf {
protected:
    // The first call offers three characters and the second throws, so the failure comes after
    // some input has already been delivered. The end pointer leaves out the terminating zero, and
    // the returned character stays unread in the buffer, as the stream library expects of
    // underflow.
    int_type underflow() override {
        if (served_)
            throw std::runtime_error("device lost");
        served_ = true;
        setg(text_, text_, text_ + 3);
        return traits_type::to_int_type(text_[0]);
    }

private:
    char text_[4] = "<a>";
    bool served_ = false;
};

TEST(QelXml, StreamFailuresReachTheCaller) {
    ThrowingBuffer buffer;
    std::istream in(&buffer);
    qel::xml::Document doc;
    // Standard stream reads catch what a buffer throws and merely set badbit, which is easily
    // taken for the end of the input. The loader has to let the original exception out; otherwise
    // a broken device would look like a document that stops after its first tag.
    EXPECT_THROW(doc.loadStream(in), std::runtime_error);
}

} // namespace

namespace {

// The name labels the trace and also selects the expected column, so renaming the wide-character
// case changes what is checked.
struct PositionCase {
    const char* name;
    std::string text;
};

// Elements are placed at their "<", texts at their first character, attributes at their value; a
// UTF-8 sequence is one column, and CR LF, CR and LF each end one line.
TEST(QelXml, PositionsOfElementsTextsAndAttributes) {
    for (const auto& c : std::vector<PositionCase>{
             {"LineFeeds", "<a>\n  <b x=\"1\">t</b>\n</a>"},
             {"CarriageReturnLineFeeds", "<a>\r\n  <b x=\"1\">t</b>\r\n</a>"},
             {"CarriageReturns", "<a>\r  <b x=\"1\">t</b>\r</a>"},
             {"WideCharactersBefore", "<a>\n<ä/><b x=\"1\">t</b>\n</a>"},
             {"ByteOrderMark", "\xEF\xBB\xBF<a>\n  <b x=\"1\">t</b>\n</a>"},
         }) {
        SCOPED_TRACE(c.name);
        Document doc;
        ASSERT_TRUE(doc.loadString(c.text));
        const auto root = doc.documentElement();
        auto b = root->FirstElementChildGet();
        // In the wide-character case another element comes first on the line, so the walk moves on
        // to the one under test.
        if (!b->boNodeNameIs("b"))
            b = b->NextElementSiblingGet();
        const bool wide = std::string_view(c.name) == "WideCharactersBefore";
        // The wide element before it takes four characters, which puts the tag at column 5; in
        // bytes it would be 6.
        const std::size_t column = wide ? 5 : 3;
        EXPECT_EQ(doc.positionOf(*root).line, 1u);
        EXPECT_EQ(doc.positionOf(*root).column, 1u);
        EXPECT_EQ(doc.positionOf(*b).line, 2u);
        EXPECT_EQ(doc.positionOf(*b).column, column);
        // Six characters, from "<" through the opening quote, precede the attribute's value, and
        // nine the text after the tag. With the tag at column 3 that makes 9 and 12.
        EXPECT_EQ(doc.positionOf(*b->AttributeNodeGet("x")).column, column + 6);
        EXPECT_EQ(doc.positionOf(*b->FirstChildGet()).column, column + 9);
    }
}

TEST(QelXml, PositionsSurviveParsingAFileInPlace) {
    const auto path = std::filesystem::temp_directory_path() / "qelxml-position-test.xml";
    // The name's end and the attribute's line break are overwritten when the file is parsed in place.
    std::ofstream(path, std::ios::binary) << "<a\n  x=\"1\n2\">\n<b>&amp;é</b><c/>\n</a>";
    Document doc;
    ASSERT_TRUE(doc.loadFile(path));
    // The file is gone before any position is asked for, so positions have to come from what the
    // document kept.
    std::filesystem::remove(path);
    const auto root = doc.documentElement();
    const auto c = root->FirstElementChildGet()->NextElementSiblingGet();
    EXPECT_EQ(doc.positionOf(*root->AttributeNodeGet("x")).line, 2u);
    EXPECT_EQ(doc.positionOf(*c).line, 4u);
    EXPECT_EQ(doc.positionOf(*c).column, 14u);

    Document other;
    auto made = other.rootCreate("made");
    // A node has a position only in the document that parsed it: one made in code has none, and
    // neither a foreign node nor an empty one is looked up by mistake.
    EXPECT_FALSE(other.positionOf(made));
    EXPECT_FALSE(doc.positionOf(made));
    EXPECT_FALSE(doc.positionOf(const_Node()));
}

// A top-level element hands out the bytes it was parsed from only while they still tell what the
// document holds.
TEST(QelXml, SourceTextOfTheTopLevelElementUntilTheDocumentChanges) {
    // Contains what parsing alters: an entity, a CR LF, a lone CR and a CDATA section. The
    // expected source text runs from the root's "<" to the end of the input, trailing comment
    // included, and leaves out the prolog.
    const std::string body = "<a x=\"1&amp;\">\r\n<b>t<![CDATA[<c>]]></b>\r<d/></a>\n<!-- after -->\n";
    const std::string prolog = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- before -->\n";
    const auto path = std::filesystem::temp_directory_path() / "qelxml-source-text-test.xml";
    std::ofstream(path, std::ios::binary) << prolog << body;
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "string");
        Document doc;
        ASSERT_TRUE(fromFile ? doc.loadFile(path) : doc.loadString(prolog + body));
        auto root = *doc.documentElement();
        EXPECT_EQ(root.SourceTextGet(), std::optional<std::string_view>(body));
        EXPECT_FALSE(root.FirstElementChildGet()->SourceTextGet());
        EXPECT_FALSE(qel::xml::const_Element().SourceTextGet());
        // The attribute already reads as "1&" after parsing, so this sets an equal value. The call
        // alone is enough to withdraw the source text.
        root.vAttributeSet("x", "1&");
        EXPECT_FALSE(root.SourceTextGet()) << "unchanged in value, but changed";
        ASSERT_TRUE(doc.loadString("<e/>"));
        // Loading again starts afresh, and the earlier change has no effect on the new text.
        EXPECT_EQ(doc.documentElement()->SourceTextGet(), std::optional<std::string_view>("<e/>"));
    }
    std::filesystem::remove(path);

    using Change = void (*)(qel::xml::Element&);
    // One entry for each way of changing an element tried here. The move concerns an only child
    // and leaves the order as it was, but counts as a change all the same.
    const Change changes[] = {
        [](qel::xml::Element& e) { e.ElementNodeAppend("n"); },
        [](qel::xml::Element& e) { e.boTextNodeAppend("n"); },
        [](qel::xml::Element& e) { e.vTextSet("n"); },
        [](qel::xml::Element& e) { e.boChildMoveToEnd(*e.FirstChildGet()); },
        [](qel::xml::Element& e) { e.vAttributeSet("y", "2"); },
    };
    for (const Change change : changes) {
        Document doc;
        ASSERT_TRUE(doc.loadString("<a><b>t</b><c/></a>"));
        // The change is made to the inner element while the root is asked afterwards, so a change
        // deeper in the tree has to reach the document's record too.
        auto inner = *doc.documentElement()->ChildElementGet(*doc.documentElement()->FirstChildGet());
        change(inner);
        EXPECT_FALSE(doc.documentElement()->SourceTextGet());
    }
    Document made;
    made.rootCreate("made");
    EXPECT_FALSE(made.documentElement()->SourceTextGet());
}

} // namespace
