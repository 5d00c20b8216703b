#include "Format/Ifc/Def/Common/IfcSourceElement.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyType.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelXml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The merge of what a set was read from into its export: text beside elements (which the writer
// does not write) must not make it pair a definition with its neighbour's element, nor move the text
// the writer wrote behind an element of the file.
namespace {

using namespace qel::ifc::def;

// The whole document is turned into text, so the element returned by exportDef is not needed.
std::string exported(const xml::SetDef& set) {
    qel::xml::Document document;
    auto root = document.rootCreate("Root");
    const auto written = set.exportDef(root, nullptr);
    (void)written;
    return document.toString();
}

// Constants of enumerated properties are counted along with the properties, so a lost constant
// shows even when no property is lost: one property with three constants counts as 4.
std::size_t members(const xml::SetDef& set) {
    if (const auto* properties = dynamic_cast<const pset::PropertySetDef*>(&set)) {
        std::size_t count = properties->propertyDefs.size();
        for (const auto& property : properties->propertyDefs)
            if (const auto* enumerated =
                    dynamic_cast<const pset::TypePropertyEnumeratedValue*>(property->type.get()))
                count += enumerated->constants.size();
        return count;
    }
    // The reference cast throws std::bad_cast for a set of neither kind, where the pointer cast
    // above gives null.
    return dynamic_cast<const qto::QuantitySetDef&>(set).quantityDefs.size();
}

// The set element of an export made by exported().
std::unique_ptr<xml::SetDef> reread(const std::string& text) {
    // The document ends with this function while the set is returned and exported later, so the
    // set must not depend on it.
    qel::xml::Document document;
    EXPECT_TRUE(document.loadString(text));
    qel::xml::const_Element root = *document.documentElement();
    // A quantity set sits one level below "Root" and is stepped into. Any other root is itself
    // read as the property set, whatever its tag, which covers both the sources and their exports.
    if (root.tagName() == "Root" && root.FirstElementChildGet() &&
        root.FirstElementChildGet()->tagName() == "QtoSetDef")
        root = *root.FirstElementChildGet();
    xml::XmlSetErrors errors;
    if (root.tagName() == "QtoSetDef")
        return std::make_unique<qto::QuantitySetDef>(root, errors);
    return std::make_unique<pset::PropertySetDef>(root, errors);
}

TEST(SourceElement, TextBesideElementsKeepsEveryDefinitionPairedWithItsOwn) {
    struct Case {
        const char* name;
        const char* xml;
    };
    const Case cases[] = {
        {"quantities",
         "<QtoSetDef><Name>Q</Name><QtoDefs><QtoDef><Name>A</Name><QtoType>Q_AREA</QtoType></QtoDef>"
         "<QtoDef><Name>B</Name>\n x     <QtoType>Q_AREA</QtoType></QtoDef><QtoDef><Name>C</Name>"
         "<QtoType>Q_AREA</QtoType></QtoDef><QtoDef><Name>D</Name><QtoType>Q_AREA</QtoType>junk</QtoDef>"
         "<QtoDef><Name>E</Name><QtoType>Q_AREA</QtoType></QtoDef></QtoDefs></QtoSetDef>"},
        {"constants",
         "<PropertySetDef><Name>P</Name><PropertyDefs><PropertyDef><Name>S</Name><PropertyType>"
         "<TypePropertyEnumeratedValue><EnumList "
         "name=\"PEnum_S\"><EnumItem>A</EnumItem><EnumItem>B</EnumItem>"
         "<EnumItem>C</EnumItem></EnumList><ConstantList><ConstantDef><Name>A</Name></ConstantDef>"
         "<ConstantDef>x<Name>B</Name></ConstantDef><ConstantDef><Name>C</Name>y</ConstantDef></ConstantList>"
         "</TypePropertyEnumeratedValue></PropertyType></PropertyDef></PropertyDefs></PropertySetDef>"},
        {"a later name replaces the first",
         "<PropertySetDef><Name>P</Name><PropertyDefs><PropertyDef><Name>A</Name></PropertyDef><PropertyDef>"
         "<Name>B</Name><Name>A</Name></PropertyDef><PropertyDef><Name>B</Name></PropertyDef></PropertyDefs>"
         "</PropertySetDef>"},
        {"text before an element in a name",
         "<QtoSetDef><Name>Q<Extra>x</Extra></Name><QtoDefs/></QtoSetDef>"},
        // A reader takes a name's first text, the later of two names: the texts after a comment or a
        // processing instruction are written back, but must not join the first.
        {"names in pieces", "<QtoSetDef><Name>A<?pi x?>B</Name><Name>C<!-- c -->D<![CDATA[E]]></Name>"
                            "<QtoDefs/></QtoSetDef>"},
        // The model writes an alias's "lang" alone: the file's other attributes must not keep the two
        // from pairing, or the alias is written twice, and once more at every round trip.
        {"aliases with attributes the model does not hold",
         "<QtoSetDef><Name>Q</Name><QtoDefinitionAliases><QtoDefinitionAlias a=\"e\"></QtoDefinitionAlias>"
         "<QtoDefinitionAlias/><QtoDefinitionAlias lang=\"\" "
         "x=\"\">A</QtoDefinitionAlias><QtoDefinitionAlias/>"
         "</QtoDefinitionAliases><QtoDefs/></QtoSetDef>"},
        // Every child of an EnumList is an item: one that begins with an element reads as empty, and the
        // written items pair with the file's in order.
        {"items that begin with an element",
         "<PropertySetDef><Name>P</Name><PropertyDefs><PropertyDef><Name>S</Name><PropertyType>"
         "<TypePropertyEnumeratedValue><EnumList name=\"PEnum_S\"><EnumItem>A</EnumItem><Expression/>"
         "<DefiningValue><DataType type=\"IfcRatioMeasure\"/></DefiningValue><DefinedValue>\n  B  "
         "<DataType type=\"IfcLabel\"/></DefinedValue><EnumItem>C</EnumItem></EnumList>"
         "</TypePropertyEnumeratedValue></PropertyType></PropertyDef></PropertyDefs></PropertySetDef>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.xml;
        const auto set = reread(source);
        const std::string first = exported(*set);
        const auto again = reread(first);
        EXPECT_EQ(members(*again), members(*set)) << first;
        EXPECT_EQ(again->name, set->name) << first;
        EXPECT_EQ(exported(*again), first);
    }
}

// An alias reader takes an item's first text: elements beside it and the texts after them are the
// file's, to be written back where they stood, and the item must still pair with its own entry, not
// with the next item (here one that is not read at all, having no text).
TEST(SourceElement, AliasesHoldingElementsKeepTheirItemsAndTexts) {
    const std::string source =
        "<QtoSetDef><Name>Q</Name><QtoDefs><QtoDef><Name>L</Name><QtoType>Q_LENGTH</QtoType>"
        "<DefinitionAliases><DefinitionAlias lang=\"ja\">A<X/>B<Y/>C</DefinitionAlias>"
        "<DefinitionAlias lang=\"en\"/><DefinitionAlias lang=\"de\">D<Z>z</Z>E</DefinitionAlias>"
        "</DefinitionAliases></QtoDef></QtoDefs></QtoSetDef>";
    const auto set = reread(source);
    const std::string first = exported(*set);
    std::size_t at = 0;
    for (const char* part :
         {"<DefinitionAlias lang=\"ja\">A<X/>B<Y/>C</DefinitionAlias>", "<DefinitionAlias lang=\"en\" />",
          "<DefinitionAlias lang=\"de\">D<Z>z</Z>E</DefinitionAlias>"}) {
        at = first.find(part, at);
        EXPECT_NE(at, std::string::npos) << part << " in\n" << first;
    }
    const auto again = reread(first);
    EXPECT_EQ(exported(*again), first);
}

// A set read from a parsed file keeps the file's bytes, which an export reads again, where a set of a
// changed document keeps its tree written out: both must merge into the same element, whatever the
// file's line ends, byte order mark, CDATA, references, comments or what follows the element.
TEST(SourceElement, KeptBytesMergeAsTheTreeWrittenOut) {
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<D>";
    deep += "x";
    for (int i = 0; i < 5000; ++i)
        deep += "</D>";
    // XML reads both "\r\n" and a lone "\r" in text as one line feed, while the reference "&#13;"
    // stays a carriage return. Both ways of keeping the source must follow these rules. The deep
    // case nests 5000 elements, so a walk that recursed once per level would need as many stack
    // frames.
    const std::pair<const char*, std::string> cases[] = {
        {"line ends", "<PropertySetDef a=\"1\r\n2\r3\">\r\n<Name>P\r\nQ\rR</Name>\r</PropertySetDef>"},
        {"byte order mark and prolog", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE "
                                       "x>\n<PropertySetDef><Name>P</Name></PropertySetDef>"},
        {"text in pieces", "<PropertySetDef><Name>a<![CDATA[<b>&]]>c<!-- d -->e&amp;&#13;&#x41;</Name>"
                           "<X> </X><Y>\t</Y></PropertySetDef>"},
        {"after the element", "<PropertySetDef><Name>P</Name></PropertySetDef>\n<!-- end -->\n<?pi x?>\n"},
        {"deep", "<PropertySetDef><Name>P</Name>" + deep + "</PropertySetDef>"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        qel::xml::Document doc;
        ASSERT_TRUE(doc.loadString(text));
        auto root = *doc.documentElement();
        ASSERT_TRUE(root.SourceTextGet());
        // Has to be built before the attribute is set, because that change takes the source text
        // away, as the two assertions around it confirm.
        const xml::SourceElement kept(root);
        // Writes the attribute's own value back, or an empty one if it is missing, so the tree
        // counts as changed while its content stays nearly the same.
        root.vAttributeSet("a", root.AttributeNodeGet("a") ? root.AttributeNodeGet("a")->getValue() : "");
        ASSERT_FALSE(root.SourceTextGet());
        const xml::SourceElement written(root);
        auto merged = [](const xml::SourceElement& source) {
            qel::xml::Document out;
            auto element = out.rootCreate("PropertySetDef");
            // Gives both targets the empty attribute that the change above may have added, so that
            // it makes no difference between the two results.
            element.vAttributeSet("a", "");
            source.vMergeInto(element);
            return out.toString();
        };
        EXPECT_EQ(merged(kept), merged(written));
    }
}

} // namespace
