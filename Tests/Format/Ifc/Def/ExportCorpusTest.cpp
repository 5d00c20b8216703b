#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelXml.h"

#include "Support/Corpus.h"
#include "Support/PsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// Every published definition file, exported and read back, compared element by element with the file:
// the comparison flattens both documents into records of their own (element paths, attributes, texts)
// and knows nothing of how the export pairs what it writes with what it read.
namespace {

using namespace qel::ifc::def;
namespace fs = std::filesystem;

struct Flat {
    /// "E path", "A path @name=value", "T path =text", as a multiset.
    std::map<std::string, std::size_t> records;
    /// The element paths in document order.
    std::vector<std::string> order;
};

// Namespace prefixes aside: a tag or attribute name counts without what comes before a colon, except
// for the namespace declarations themselves.
std::string localName(std::string_view name) {
    if (name.starts_with("xmlns"))
        return std::string(name);
    const auto colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

Flat flatten(const qel::xml::const_Element& root) {
    Flat flat;
    struct Item {
        qel::xml::const_Element element;
        std::string path;
    };
    std::vector<Item> stack{{root, localName(root.tagName())}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        flat.order.push_back(item.path);
        ++flat.records["E " + item.path];
        if (const auto attributes = item.element.AttributesGet())
            for (std::size_t index = 0; index < attributes->LengthGet(); ++index) {
                const auto attribute = attributes->ItemGet(index);
                ++flat.records["A " + item.path + " @" + localName(attribute.getNodeName()) + "=" +
                               std::string(attribute.getNodeValue())];
            }
        std::vector<Item> children;
        for (const auto node : item.element.ChildNodesGet()) {
            if (node.isText())
                ++flat.records["T " + item.path + " =" + std::string(node.getNodeValue())];
            else if (const auto child = qel::xml::const_Element::toWrapper(node))
                children.push_back({*child, item.path + "/" + localName(child->tagName())});
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return flat;
}

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    std::size_t at = 0;
    for (const auto& path : whole)
        if (at < part.size() && part[at] == path)
            ++at;
    return at == part.size();
}

// What the writer adds to what a file held, as its documentation lists it: the elements it always
// writes, the base type of a data type, the bounds a bounded value without bounds gets from its data
// type, the extra list value for the list type, the data type that stands for a reference type, and the
// "PEnum_" that an enumeration name without it gets.
const std::regex documentedAddition(
    R"(E (PropertySetDef|QtoSetDef)/(Name|Definition|ApplicableClasses|ApplicableTypeValue|PropertyDefs|QtoDefs))"
    R"(|E .*/(PropertyDef|QtoDef|ConstantDef)/(Name|Definition|PropertyType|QtoType))"
    R"(|A .*/DataType @basetype=.*)"
    R"(|E .*/TypePropertyBoundedValue/ValueRangeDef(/LowerBoundValue|/UpperBoundValue)?)"
    R"(|A .*/TypePropertyBoundedValue/ValueRangeDef/(Lower|Upper)BoundValue @value=.*)"
    R"(|E .*/TypePropertyListValue/ListValue(/DataType)?|A .*/TypePropertyListValue/ListValue/DataType @type=.*)"
    R"(|E .*/(TypePropertyReferenceValue|TypePropertySingleValue|TypePropertyBoundedValue)/DataType)"
    R"(|A .*/(TypePropertyReferenceValue|TypePropertySingleValue|TypePropertyBoundedValue)/DataType @type=.*)"
    R"(|A .*/EnumList @name=PEnum_.*)");

std::unique_ptr<xml::SetDef> setRead(const qel::xml::const_Element& root, xml::XmlSetErrors& errors) {
    if (root.tagName() == "PropertySetDef")
        return std::make_unique<pset::PropertySetDef>(root, errors);
    if (root.tagName() == "QtoSetDef")
        return std::make_unique<qto::QuantitySetDef>(root, errors);
    return nullptr;
}

// The set's export as text; a quantity set appends its element under the one it is given.
std::string exportText(const xml::SetDef& set, const xml::ExtraExportInfo& info) {
    qel::xml::Document document;
    const bool appends = set.getElementName() == "QtoSetDef";
    auto root = document.rootCreate(appends ? "Root" : set.getElementName());
    set.exportDef(root, &info);
    return document.toString();
}

class ExportCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(ExportCorpus, ExportHoldsEverythingItsFileHeld) {
    IFC_REQUIRE_CORPUS();
    const std::string release = GetParam();
    const auto schema = ifctest::pset::schemaFromFile(ifctest::dataDir() / "express" / (release + ".exp"));
    ASSERT_TRUE(schema);
    xml::ExtraExportInfo info;
    info.schema = schema.get();

    std::map<std::string, std::size_t> additions;
    std::size_t files = 0;
    for (const fs::path& path : ifctest::filesUnder(ifctest::dataDir() / "psd" / release, ".xml")) {
        SCOPED_TRACE(path.filename().string());
        qel::xml::Document source;
        ASSERT_TRUE(source.loadFile(path));
        xml::XmlSetErrors errors;
        const auto set = setRead(*source.documentElement(), errors);
        ASSERT_TRUE(set);
        ++files;

        const std::string text = exportText(*set, info);
        qel::xml::Document back;
        ASSERT_TRUE(back.loadString(text));
        qel::xml::const_Element written = *back.documentElement();
        if (written.tagName() == "Root")
            written = *written.FirstElementChildGet();
        const Flat from = flatten(*source.documentElement());
        const Flat to = flatten(written);

        std::vector<std::string> missing;
        for (const auto& [record, count] : from.records) {
            const auto found = to.records.find(record);
            if (found == to.records.end() || found->second < count)
                missing.push_back(record);
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << missing.front();
        for (const auto& [record, count] : to.records) {
            const auto found = from.records.find(record);
            const std::size_t had = found == from.records.end() ? 0 : found->second;
            if (count <= had)
                continue;
            EXPECT_TRUE(std::regex_match(record, documentedAddition)) << "added: " << record;
            ++additions[record];
        }
        EXPECT_TRUE(isSubsequence(from.order, to.order)) << "elements out of the file's order";

        // The export of the export is the same text.
        xml::XmlSetErrors againErrors;
        const auto again = setRead(written, againErrors);
        ASSERT_TRUE(again);
        EXPECT_EQ(exportText(*again, info), text);
    }
    EXPECT_GT(files, 300u);
    // Each release needs some of the additions, so none of them is there by accident.
    EXPECT_FALSE(additions.empty());
}

INSTANTIATE_TEST_SUITE_P(Releases, ExportCorpus, ::testing::Values("IFC4", "IFC2X3", "IFC4X3_ADD1"));

} // namespace
