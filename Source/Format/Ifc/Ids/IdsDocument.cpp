/*
 * Turns an IDS document from parsed XML into a Document model and writes that model back as XML.
 * readFile and readString parse the text and hand it to readWithText, where Reader walks the
 * element tree and Locator gives each element its line and column in the source text. Reading goes
 * on past most surprises: an element that does not fit is added to the problems list and left out
 * of the model. Document::toString goes the other way through Writer, which takes the names,
 * prefixes and attributes stored while reading.
 */
#include "Format/Ifc/Ids/IdsDocument.h"

#include "Platform/QelXml.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace qel::ifc::ids {

namespace {

using qel::xml::const_Element;

// A tag is its prefix, a colon and its local name, parted at the last colon before its last character,
// so that a tag that is no name of the namespaces' grammar ("xs::pattern", "a:b:c", "q:") is written
// back as it was read, under the document's prefix too.
std::size_t prefixEnd(std::string_view tag) {
    // The size test keeps size() - 2 from wrapping round for tags of no or one character.
    // Searching from the last character but one leaves a final colon out: "q:" gives npos, while
    // "xs::pattern" gives 3, so its prefix is "xs:" and its local name "pattern".
    return tag.size() < 2 ? std::string_view::npos : tag.rfind(':', tag.size() - 2);
}

std::string_view localName(std::string_view tag) {
    const auto colon = prefixEnd(tag);
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

std::string_view prefixOf(std::string_view tag) {
    const auto colon = prefixEnd(tag);
    return colon == std::string_view::npos ? std::string_view() : tag.substr(0, colon);
}

// Where each element starts in the source text, by the order of start tags: the n-th start tag of the
// text is the n-th element of a walk of the tree in document order. Elements are looked up in that
// order, so a cursor finds each one in a step or two.
class Locator {
public:
    // Lists the elements in document order with a stack of its own instead of recursion, so deep
    // nesting costs heap and not call stack.
    Locator(std::string_view text, const const_Element& root) {
        std::vector<const_Element> stack{root};
        while (!stack.empty()) {
            const auto element = stack.back();
            stack.pop_back();
            order_.push_back(element);
            std::vector<const_Element> children;
            for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
                children.push_back(*child);
            // Pushed in reverse so that the first child is popped next. For a root holding a and
            // c, with b inside a, the order becomes root, a, b, c, the same as that of their start
            // tags.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        // The two lists are matched by index alone, so differing counts mean no position can be
        // relied on. All are then dropped and each lookup gives a default Location. An empty text
        // ends up the same way.
        scan(text);
        if (starts_.size() != order_.size())
            starts_.clear();
    }

    // Compares elements from the cursor onwards, then once more from the beginning for an element
    // that lies before it. Lookups far out of document order still succeed but cost a scan of the
    // list.
    Location operator()(const const_Element& element) {
        if (starts_.empty())
            return {};
        for (std::size_t pass = 0; pass < 2; ++pass) {
            for (std::size_t i = pass == 0 ? cursor_ : 0; i < order_.size(); ++i)
                if (order_[i] == element) {
                    // The cursor stays on the element found, not after it, so asking for the same
                    // element again succeeds at the first comparison.
                    cursor_ = i;
                    return starts_[i];
                }
        }
        return {};
    }

private:
    void scan(std::string_view text) {
        // Both count from 1. They describe the byte at i, so i may move only through advanceTo,
        // which updates all three together.
        std::uint32_t line = 1, column = 1;
        // A byte order mark takes no column.
        std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        // Moves i forward to end, or to the end of the text if that comes first, so callers may
        // pass an offset beyond it.
        auto advanceTo = [&](std::size_t end) {
            for (; i < end && i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                // A line ends at LF, CR LF or a lone CR, as XML reads them.
                if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
                    // The CR of a CR LF pair does not come here: it adds a column, which the LF
                    // right after it resets, so the pair counts as one line end.
                    ++line;
                    column = 1;
                } else if ((c & 0xC0) != 0x80) {
                    // UTF-8 continuation bytes (10xxxxxx) are passed over, so a column is one code
                    // point: a two-byte "é" moves the column by 1.
                    ++column;
                }
            }
        };
        // When the closing mark is not found, the rest of the text is consumed, which ends the
        // scan loop.
        auto skipPast = [&](std::string_view end) {
            const auto at = text.find(end, i);
            advanceTo(at == std::string_view::npos ? text.size() : at + end.size());
        };
        // Comments, CDATA sections and processing instructions are skipped whole, because a '<'
        // inside them starts no element. "<!--" and "<![CDATA[" have to be tested before "<!",
        // which is a prefix of both.
        while (i < text.size()) {
            const auto next = text.find('<', i);
            if (next == std::string_view::npos)
                break;
            advanceTo(next);
            const std::string_view rest = text.substr(i);
            if (rest.substr(0, 4) == "<!--")
                skipPast("-->");
            else if (rest.substr(0, 9) == "<![CDATA[")
                skipPast("]]>");
            else if (rest.substr(0, 2) == "<?")
                skipPast("?>");
            else if (rest.substr(0, 2) == "<!")
                skipDeclaration(text, i, advanceTo);
            else if (rest.substr(0, 2) == "</")
                skipPast(">");
            else {
                // Recorded while i is still on the '<', before skipTag moves it. A self-closing
                // tag is recorded once like any other start tag, and end tags are not recorded.
                starts_.push_back({line, column});
                skipTag(text, i, advanceTo);
            }
        }
    }

    // Moves past the '>' that closes the start tag. A '>' within a quoted attribute value does not
    // count, as in a="x>y", and a quoted value ends only at the same quote character that opened
    // it.
    template <typename Advance>
    static void skipTag(std::string_view text, std::size_t& i, Advance& advanceTo) {
        char quote = 0;
        std::size_t j = i + 1;
        for (; j < text.size(); ++j) {
            const char c = text[j];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        advanceTo(j + 1);
    }

    // <!DOCTYPE ...> with an internal subset in brackets.
    template <typename Advance>
    static void skipDeclaration(std::string_view text, std::size_t& i, Advance& advanceTo) {
        // While depth is above 0, a '>' belongs to a declaration inside the brackets. In
        // "<!DOCTYPE ids [<!ELEMENT a ANY>]>" only the last '>' ends the skip.
        int depth = 0;
        std::size_t j = i + 2;
        for (; j < text.size(); ++j) {
            if (text[j] == '[')
                ++depth;
            else if (text[j] == ']')
                --depth;
            else if (text[j] == '>' && depth <= 0)
                break;
        }
        advanceTo(j + 1);
    }

    // Parallel to starts_: order_[i] begins at starts_[i], unless starts_ is empty because no
    // positions are known.
    std::vector<const_Element> order_;
    std::vector<Location> starts_;
    std::size_t cursor_ = 0;
};

// Copies the attributes in the order the parser lists them, under their full names, so that Writer
// can set them again in the same order.
Attributes attributesOf(const const_Element& element) {
    Attributes out;
    if (auto map = element.AttributesGet())
        for (std::size_t i = 0; i < map->LengthGet(); ++i) {
            const auto attr = map->ItemGet(i);
            out.emplace_back(std::string(attr.getNodeName()), std::string(attr.getNodeValue()));
        }
    return out;
}

// Joins the text nodes directly under the element, without trimming. Text inside child elements is
// not included.
std::string textOf(const const_Element& element) {
    std::string text;
    for (const auto child : element.ChildNodesGet())
        if (child.isText())
            text += child.getNodeValue();
    return text;
}

template <typename F> void forEachChild(const const_Element& parent, F&& f) {
    for (auto child = parent.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
        f(*child);
}

// Builds the model from the tree. It holds references to the problem list and the locator, so both
// must outlive it, and it asks for positions in document order to keep the locator's lookups
// short.
class Reader {
public:
    Reader(std::vector<ReadProblem>& problems, Locator& locator) : locate(locator), problems_(problems) {}

    Locator& locate;

    void unexpected(const const_Element& element, std::string_view where) {
        problems_.push_back(
            {"element <" + std::string(element.tagName()) + "> is not part of " + std::string(where),
             locate(element)});
    }

    // Reads the one simpleValue or restriction inside an element. The first that is recognised
    // wins, and each later child is reported. The position starts as that of the outer element and
    // moves to the inner one when it is found.
    Value value(const const_Element& element) {
        Value v;
        v.where = locate(element);
        bool seen = false;
        forEachChild(element, [&](const const_Element& child) {
            const auto name = localName(child.tagName());
            if (seen) {
                unexpected(child, "an idsValue after its first value");
                return;
            }
            if (name == "simpleValue") {
                v.kind = Value::Kind::simple;
                v.simple = textOf(child);
                v.where = locate(child);
                seen = true;
            } else if (name == "restriction") {
                v.kind = Value::Kind::restriction;
                // The full attribute list is what gets written back. base, like the value of each
                // facet below, is a copy for convenience, so changing it alone does not change the
                // output.
                v.restrictionAttributes = attributesOf(child);
                // Kept apart from the document's prefix, since the restriction usually belongs to
                // the XML Schema namespace: "xs:restriction" gives "xs".
                v.restrictionPrefix = std::string(prefixOf(child.tagName()));
                v.base = std::string(attributeFind(v.restrictionAttributes, "base").value_or(""));
                v.where = locate(child);
                // Each child element becomes a facet whatever its name, with the prefix removed
                // from its kind: "xs:pattern" is stored as "pattern".
                forEachChild(child, [&](const const_Element& facet) {
                    RestrictionFacet f;
                    f.kind = std::string(localName(facet.tagName()));
                    f.attributes = attributesOf(facet);
                    f.value = std::string(attributeFind(f.attributes, "value").value_or(""));
                    f.where = locate(facet);
                    v.facets.push_back(std::move(f));
                });
                seen = true;
            } else {
                unexpected(child, "an idsValue");
            }
        });
        return v;
    }

    // Reads a facet of a known kind, storing each child in the field slotOf picks for it. A null
    // slot means the kind has no such child and a filled one means a repeat; both are reported,
    // and the first value stays.
    Facet facet(const const_Element& element, FacetKind kind) {
        Facet f;
        f.kind = kind;
        f.attributes = attributesOf(element);
        f.where = locate(element);
        forEachChild(element, [&](const const_Element& child) {
            const auto name = localName(child.tagName());
            auto slot = slotOf(f, kind, name);
            // The entity of a partOf facet is one level deeper than the children of other kinds,
            // so slotOf does not cover it. Its name and predefinedType go into the same fields
            // that an entity facet uses.
            if (kind == FacetKind::partOf && name == "entity") {
                f.entityWhere = locate(child);
                forEachChild(child, [&](const const_Element& inner) {
                    const auto innerName = localName(inner.tagName());
                    if (innerName == "name" && !f.name)
                        f.name = value(inner);
                    else if (innerName == "predefinedType" && !f.predefinedType)
                        f.predefinedType = value(inner);
                    else
                        unexpected(inner, "the entity of a partOf facet");
                });
            } else if (slot && !*slot) {
                *slot = value(child);
            } else {
                unexpected(child, "a " + std::string(facetKindName(kind)) + " facet");
            }
        });
        return f;
    }

    // Reads an applicability or requirements element. Facets keep their document order, and a kind
    // may occur more than once.
    FacetGroup group(const const_Element& element) {
        FacetGroup g;
        g.attributes = attributesOf(element);
        g.where = locate(element);
        forEachChild(element, [&](const const_Element& child) {
            const auto name = localName(child.tagName());
            if (auto kind = kindOf(name))
                g.facets.push_back(facet(child, *kind));
            else
                unexpected(child, "an applicability or requirements element");
        });
        return g;
    }

    Specification specification(const const_Element& element) {
        Specification s;
        s.attributes = attributesOf(element);
        s.where = locate(element);
        s.name = std::string(attributeFind(s.attributes, "name").value_or(""));
        // A view into the strings of s.attributes, so those must not change while the versions are
        // being split.
        const std::string_view versions = attributeFind(s.attributes, "ifcVersion").value_or("");
        std::size_t i = 0;
        // Splits on runs of blanks. "IFC2X3  IFC4" gives [0, 6) and then, after both blanks, [8,
        // 12). Blanks at the end leave j equal to i, so no empty name is added.
        while (i < versions.size()) {
            while (i < versions.size() && isBlank(versions[i]))
                ++i;
            std::size_t j = i;
            while (j < versions.size() && !isBlank(versions[j]))
                ++j;
            if (j > i)
                s.ifcVersions.emplace_back(versions.substr(i, j - i));
            i = j;
        }
        // applicability is a plain member and cannot show whether it was read, hence the flag.
        // requirements is optional and needs none.
        bool haveApplicability = false;
        forEachChild(element, [&](const const_Element& child) {
            const auto name = localName(child.tagName());
            if (name == "applicability" && !haveApplicability) {
                s.applicability = group(child);
                haveApplicability = true;
            } else if (name == "requirements" && !s.requirements) {
                s.requirements = group(child);
            } else {
                unexpected(child, "a specification");
            }
        });
        // The specification is still returned, with an empty applicability group, so the
        // occurrence limits taken from that group fall back to their defaults.
        if (!haveApplicability)
            problems_.push_back({"specification \"" + s.name + "\" has no applicability", s.where});
        return s;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Compares against facetKindName, so reading and writing share one spelling, case included. A
    // new kind has to be added to this table as well as to slotOf, facetKindName and
    // Writer::facet.
    static std::optional<FacetKind> kindOf(std::string_view name) {
        static constexpr FacetKind kinds[] = {FacetKind::entity,   FacetKind::attribute,
                                              FacetKind::property, FacetKind::classification,
                                              FacetKind::material, FacetKind::partOf};
        for (const auto kind : kinds)
            if (facetKindName(kind) == name)
                return kind;
        return std::nullopt;
    }

    // Gives the address of the field of f that a child of this name fills, or null when the kind
    // has no such child. The pointer is good only as long as f stays in place.
    static std::optional<Value>* slotOf(Facet& f, FacetKind kind, std::string_view name) {
        switch (kind) {
        case FacetKind::entity:
            return name == "name" ? &f.name : name == "predefinedType" ? &f.predefinedType : nullptr;
        case FacetKind::attribute:
            return name == "name" ? &f.name : name == "value" ? &f.value : nullptr;
        case FacetKind::property:
            return name == "propertySet" ? &f.propertySet
                   : name == "baseName"  ? &f.baseName
                   : name == "value"     ? &f.value
                                         : nullptr;
        case FacetKind::classification:
            return name == "value" ? &f.value : name == "system" ? &f.system : nullptr;
        case FacetKind::material:
            return name == "value" ? &f.value : nullptr;
        case FacetKind::partOf:
            return nullptr;
        }
        return nullptr;
    }

    std::vector<ReadProblem>& problems_;
};

// ---- writing ----------------------------------------------------------------------------------

class Writer {
public:
    // Stores the prefix with its colon, so "ids" becomes "ids:" and an empty prefix stays empty.
    // child can then put it before any name without a test.
    explicit Writer(std::string prefix) : prefix_(prefix.empty() ? std::string() : prefix + ":") {}

    qel::xml::Element child(qel::xml::Element& parent, std::string_view name) {
        return parent.ElementNodeAppend(prefix_ + std::string(name));
    }

    static void attributes(qel::xml::Element& element, const Attributes& attributes) {
        for (const auto& [name, value] : attributes)
            element.vAttributeSet(name, value);
    }

    // An absent value writes nothing, whereas a simple value with empty text still writes its
    // simpleValue element, just without a text node. This keeps the two cases apart when the
    // output is read again.
    void value(qel::xml::Element& parent, std::string_view name, const std::optional<Value>& v) {
        if (!v)
            return;
        auto element = child(parent, name);
        if (v->isSimple()) {
            auto simple = child(element, "simpleValue");
            if (!v->simple.empty())
                simple.boTextNodeAppend(v->simple);
            return;
        }
        // Uses the value's own prefix and not prefix_. The facets are written under the
        // restriction's prefix too, whichever prefix they were read with.
        const std::string restrictionPrefix = v->restrictionPrefix.empty() ? "" : v->restrictionPrefix + ":";
        auto restriction = element.ElementNodeAppend(restrictionPrefix + "restriction");
        attributes(restriction, v->restrictionAttributes);
        for (const auto& facet : v->facets) {
            auto f = restriction.ElementNodeAppend(restrictionPrefix + facet.kind);
            attributes(f, facet.attributes);
        }
    }

    void facet(qel::xml::Element& parent, const Facet& f) {
        auto element = child(parent, facetKindName(f.kind));
        attributes(element, f.attributes);
        // The order of the children is fixed here and does not follow the source: a property facet
        // read with baseName before propertySet is written with propertySet first.
        switch (f.kind) {
        case FacetKind::entity:
            value(element, "name", f.name);
            value(element, "predefinedType", f.predefinedType);
            break;
        case FacetKind::attribute:
            value(element, "name", f.name);
            value(element, "value", f.value);
            break;
        case FacetKind::property:
            value(element, "propertySet", f.propertySet);
            value(element, "baseName", f.baseName);
            value(element, "value", f.value);
            break;
        case FacetKind::classification:
            value(element, "value", f.value);
            value(element, "system", f.system);
            break;
        case FacetKind::material:
            value(element, "value", f.value);
            break;
        case FacetKind::partOf: {
            // Written even when neither name nor predefinedType is set, since value adds nothing
            // for an absent one.
            auto entity = child(element, "entity");
            value(entity, "name", f.name);
            value(entity, "predefinedType", f.predefinedType);
            break;
        }
        }
    }

    void group(qel::xml::Element& parent, std::string_view name, const FacetGroup& g) {
        auto element = child(parent, name);
        attributes(element, g.attributes);
        for (const auto& f : g.facets)
            facet(element, f);
    }

private:
    std::string prefix_;
};

} // namespace

// Returns the first attribute whose full name matches exactly, prefix included, so "base" does not
// find "xs:base". The view points into the given attributes and lasts only while they do. Null
// means absent, which differs from present but empty.
std::optional<std::string_view> attributeFind(const Attributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes)
        if (key == name)
            return std::string_view(value);
    return std::nullopt;
}

// Keeps the order of the facets and any duplicates. The views refer to this Value's facets and end
// with them.
std::vector<std::string_view> Value::facetValues(std::string_view facetKind) const {
    std::vector<std::string_view> out;
    for (const auto& facet : facets)
        if (facet.kind == facetKind)
            out.emplace_back(facet.value);
    return out;
}

// These names serve as the XML tags in both directions and appear in problem messages, so changing
// one changes the format that is read and written.
std::string_view facetKindName(FacetKind kind) noexcept {
    switch (kind) {
    case FacetKind::entity:
        return "entity";
    case FacetKind::attribute:
        return "attribute";
    case FacetKind::property:
        return "property";
    case FacetKind::classification:
        return "classification";
    case FacetKind::material:
        return "material";
    case FacetKind::partOf:
        return "partOf";
    }
    // Reached only for a number outside the enumeration.
    return "";
}

// The attribute's text is returned unchecked, so callers can meet values other than the known
// ones.
std::string_view Facet::cardinality() const {
    return attribute("cardinality").value_or("required");
}

std::optional<std::string_view> Facet::attribute(std::string_view attributeName) const {
    return attributeFind(attributes, attributeName);
}

namespace {
// Accepts digits only, over the whole text. An empty text, "-1", "+1" or " 1" fails at the first
// character, "12a" stops before the end, and a number too large for 64 bits sets ec. Each of these
// gives null.
std::optional<std::uint64_t> number(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::uint64_t n = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, n);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return n;
}
} // namespace

// 1 both when the attribute is absent and when its text is not a number.
std::uint64_t Specification::minOccurs() const {
    return number(attributeFind(applicability.attributes, "minOccurs")).value_or(1);
}

// Absent means 1, while text that is not a number, such as "unbounded", gives null. Callers must
// therefore not replace null with the default.
std::optional<std::uint64_t> Specification::maxOccurs() const {
    const auto text = attributeFind(applicability.attributes, "maxOccurs");
    if (!text)
        return 1;
    return number(text);
}

// Without the source text there are no start tags to match, so every position in the result and in
// the problems is a default Location.
Document Document::read(const qel::xml::const_Element& root, std::vector<ReadProblem>& problems) {
    return readWithText(root, {}, problems);
}

// The text must be the one root was parsed from, because positions rely on both having the same
// elements in the same order.
Document Document::readWithText(const qel::xml::const_Element& root, std::string_view text,
                                std::vector<ReadProblem>& problems) {
    // Declared before the reader, which keeps a reference to it.
    Locator locate(text, root);
    Reader reader(problems, locate);
    Document doc;
    doc.wellFormed = true;
    doc.rootAttributes = attributesOf(root);
    doc.prefix = std::string(prefixOf(root.tagName()));
    doc.where = locate(root);
    if (localName(root.tagName()) != "ids") {
        problems.push_back({"root element <" + std::string(root.tagName()) + "> is not <ids>", doc.where});
        // Only the root's attributes, prefix and position are filled in here. Its children are not
        // read, so a wrong root gives one problem and not one for each child.
        return doc;
    }
    forEachChild(root, [&](const const_Element& child) {
        const auto name = localName(child.tagName());
        // A second info element falls through to the last branch and is reported. Repeated
        // specifications elements are accepted, and their contents are joined into one list.
        if (name == "info" && !doc.hasInfo) {
            doc.hasInfo = true;
            forEachChild(child, [&](const const_Element& item) {
                doc.info.push_back({std::string(localName(item.tagName())), textOf(item), locate(item)});
            });
        } else if (name == "specifications") {
            forEachChild(child, [&](const const_Element& spec) {
                if (localName(spec.tagName()) == "specification")
                    doc.specifications.push_back(reader.specification(spec));
                else
                    reader.unexpected(spec, "specifications");
            });
        } else {
            reader.unexpected(child, "an ids document");
        }
    });
    return doc;
}

// Builds new XML from the model alone, so comments and the elements reported as unexpected do not
// come back. The specifications element is written even when the list is empty, the info element
// only if one was read.
std::string Document::toString() const {
    qel::xml::Document out;
    Writer writer(prefix);
    auto root = out.rootCreate(prefix.empty() ? "ids" : prefix + ":ids");
    Writer::attributes(root, rootAttributes);
    if (hasInfo) {
        auto infoElement = writer.child(root, "info");
        for (const auto& item : info) {
            auto element = writer.child(infoElement, item.element);
            if (!item.text.empty())
                element.boTextNodeAppend(item.text);
        }
    }
    auto specs = writer.child(root, "specifications");
    for (const auto& spec : specifications) {
        auto element = writer.child(specs, "specification");
        Writer::attributes(element, spec.attributes);
        writer.group(element, "applicability", spec.applicability);
        if (spec.requirements)
            writer.group(element, "requirements", *spec.requirements);
    }
    return out.toString();
}

namespace {
// The shared end of readFile and readString. A failed parse or a missing root adds one problem and
// returns a default Document. The parser's message is marked as an XML error only if the input
// could be read at all.
Document fromParsed(qel::xml::Document& xml, const qel::xml::ParseResult& result, std::string_view text,
                    std::vector<ReadProblem>& problems) {
    if (!result) {
        problems.push_back(
            {result.readable ? "not well-formed XML: " + result.description : result.description,
             {static_cast<std::uint32_t>(result.line), static_cast<std::uint32_t>(result.column)}});
        return {};
    }
    const auto root = xml.documentElement();
    if (!root) {
        problems.push_back({"the document has no root element", {}});
        return {};
    }
    // root belongs to xml, so the caller has to keep xml alive until this returns.
    return Document::readWithText(*root, text, problems);
}
} // namespace

Document readFile(const std::filesystem::path& path, std::vector<ReadProblem>& problems) {
    qel::xml::Document xml;
    const auto result = xml.loadFile(path);
    // Stays empty when the parse fails, as fromParsed then returns before using it. If the second
    // reading yields nothing, the document is still read, only without positions.
    std::string text;
    if (result) {
        // Read again only for the positions of the elements; the parse above refused what is not a file.
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return fromParsed(xml, result, text, problems);
}

// The same text is parsed and scanned for positions, so no second reading is needed.
Document readString(std::string_view text, std::vector<ReadProblem>& problems) {
    qel::xml::Document xml;
    const auto result = xml.loadString(text);
    return fromParsed(xml, result, text, problems);
}

} // namespace qel::ifc::ids
