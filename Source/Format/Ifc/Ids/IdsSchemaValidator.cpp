#include "Format/Ifc/Ids/IdsSchemaValidator.h"

#include "Platform/QelException.h"
#include "Platform/QelXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <unordered_map>

namespace qel::ifc::ids {

namespace {

std::mutex& loaderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The folder whose local copies stand in for the imported schemas while ids.xsd is parsed; the entity
// loader is process-wide in libxml2, so it is swapped in under the lock only for that parse.
std::filesystem::path* importFolder = nullptr;
xmlExternalEntityLoader previousLoader = nullptr;

xmlParserInputPtr localLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
    const std::string_view u = url ? url : "";
    std::string local;
    if (u == "http://www.w3.org/2001/xml.xsd")
        local = "xml.xsd";
    else if (u == "http://www.w3.org/2001/XMLSchema.xsd")
        local = "xsdschema.xsd";
    if (!local.empty() && importFolder)
        return xmlNewInputFromFile(context, (*importFolder / local).string().c_str());
    // XMLSchema-instance has no schema document; validators know its attributes themselves.
    if (u == "http://www.w3.org/2001/XMLSchema-instance") {
        static const char empty[] = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                    "targetNamespace=\"http://www.w3.org/2001/XMLSchema-instance\"/>";
        return xmlNewStringInputStream(context, reinterpret_cast<const xmlChar*>(empty));
    }
    if (u.find("://") != std::string_view::npos && u.substr(0, 7) != "file://")
        return nullptr;
    return previousLoader ? previousLoader(url, id, context) : nullptr;
}

std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

void collect(void* user, xmlErrorPtr error) {
    if (!error || error->level == XML_ERR_WARNING)
        return;
    auto& out = *static_cast<std::vector<StructureFinding>*>(user);
    out.push_back({trimmed(error->message),
                   {static_cast<std::uint32_t>(error->line > 0 ? error->line : 0),
                    static_cast<std::uint32_t>(error->int2 > 0 ? error->int2 : 0)}});
}

// The reports of a validation, with the node of the tree each is about (null when none).
struct ValidityReports {
    std::vector<StructureFinding>& findings;
    std::vector<const xmlNode*> nodes;
};

void collectValidity(void* user, xmlErrorPtr error) {
    auto& reports = *static_cast<ValidityReports*>(user);
    const std::size_t before = reports.findings.size();
    collect(&reports.findings, error);
    if (reports.findings.size() > before)
        reports.nodes.push_back(error ? static_cast<const xmlNode*>(error->node) : nullptr);
}

std::string_view localName(std::string_view tag) {
    const auto colon = tag.find(':');
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// libxml2 keeps no column for a node of its tree, only the line where the start tag ends. The same text
// parsed by the library's own reader gives the place of the element's "<", where the audit's findings
// are placed too. The n-th element of one tree in document order is the n-th of the
// other; where the names disagree the line of the validator stays, without a column.
void vPlaceAtNodes(xmlDocPtr doc, std::string_view text, std::vector<StructureFinding>& findings,
                   const std::vector<const xmlNode*>& nodes) {
    if (std::find_if(nodes.begin(), nodes.end(), [](const xmlNode* n) { return n != nullptr; }) ==
        nodes.end())
        return;
    std::unordered_map<const xmlNode*, std::size_t> order;
    const xmlNode* const root = xmlDocGetRootElement(doc);
    for (const xmlNode* n = root; n;) {
        if (n->type == XML_ELEMENT_NODE) {
            order.emplace(n, order.size());
            if (n->children) {
                n = n->children;
                continue;
            }
        }
        while (n != root && !n->next)
            n = n->parent;
        n = n == root ? nullptr : n->next;
    }
    qel::xml::Document reread;
    if (!reread.loadString(text))
        return;
    std::vector<qel::xml::const_Element> elements;
    if (const auto top = reread.documentElement()) {
        std::vector<qel::xml::const_Element> stack{*top};
        while (!stack.empty()) {
            const auto element = stack.back();
            stack.pop_back();
            elements.push_back(element);
            const std::size_t at = stack.size();
            for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
                stack.push_back(*child);
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
        }
    }
    if (elements.size() != order.size())
        return;
    for (std::size_t i = 0; i < findings.size() && i < nodes.size(); ++i) {
        // An attribute's report names its element's node; a text's would name the text.
        const xmlNode* node = nodes[i];
        while (node && node->type != XML_ELEMENT_NODE)
            node = node->parent;
        const auto found = node ? order.find(node) : order.end();
        if (found == order.end())
            continue;
        const auto& element = elements[found->second];
        if (localName(element.tagName()) != reinterpret_cast<const char*>(node->name))
            continue;
        const qel::xml::TextPosition position = reread.positionOf(element);
        if (position)
            findings[i].where = {static_cast<std::uint32_t>(position.line),
                                 static_cast<std::uint32_t>(position.column)};
    }
}

void quiet(void*, const char*, ...) {}

} // namespace

struct SchemaValidator::Impl {
    xmlSchemaPtr schema = nullptr;
    ~Impl() {
        if (schema)
            xmlSchemaFree(schema);
    }
};

SchemaValidator::SchemaValidator(const std::filesystem::path& xsdPath) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(xsdPath, ec))
        throw qel::exception(xsdPath.string() + ": cannot be read as the IDS schema");
    xmlInitParser();
    std::vector<StructureFinding> problems;
    {
        std::lock_guard lock(loaderMutex());
        // libxml2 writes what it cannot load to standard error unless told otherwise; the library
        // reports through its result instead.
        xmlSetGenericErrorFunc(nullptr, quiet);
        std::filesystem::path folder = xsdPath.parent_path();
        importFolder = &folder;
        previousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(localLoader);
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(xsdPath.string().c_str());
        if (parser) {
            xmlSchemaSetParserStructuredErrors(parser, collect, &problems);
            impl_->schema = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
        }
        xmlSetExternalEntityLoader(previousLoader);
        importFolder = nullptr;
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
    if (!impl_->schema)
        throw qel::exception(xsdPath.string() + ": not a usable IDS schema" +
                             (problems.empty() ? std::string() : ": " + problems.front().message));
}

SchemaValidator::~SchemaValidator() = default;

std::vector<StructureFinding> SchemaValidator::validate(std::string_view text) const {
    std::vector<StructureFinding> findings;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        findings.push_back({"document too large to validate", {}});
        return findings;
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        throw std::bad_alloc();
    xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), "ids", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(parser);
        findings.push_back({"not well-formed XML: " + trimmed(error ? error->message : "unreadable"),
                            {static_cast<std::uint32_t>(error && error->line > 0 ? error->line : 0),
                             static_cast<std::uint32_t>(error && error->int2 > 0 ? error->int2 : 0)}});
        xmlFreeParserCtxt(parser);
        return findings;
    }
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(impl_->schema);
    if (!valid) {
        xmlFreeDoc(doc);
        xmlFreeParserCtxt(parser);
        throw std::bad_alloc();
    }
    ValidityReports reports{findings, {}};
    xmlSchemaSetValidStructuredErrors(valid, collectValidity, &reports);
    const int status = xmlSchemaValidateDoc(valid, doc);
    if (status != 0 && findings.empty())
        findings.push_back({"the document does not validate against the IDS schema", {}});
    vPlaceAtNodes(doc, text, findings, reports.nodes);
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(parser);
    return findings;
}

} // namespace qel::ifc::ids
