#include "Format/Ifc/Ids/IdsSchemaValidator.h"

#include "Platform/QelException.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <climits>
#include <mutex>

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
    xmlSchemaSetValidStructuredErrors(valid, collect, &findings);
    const int status = xmlSchemaValidateDoc(valid, doc);
    if (status != 0 && findings.empty())
        findings.push_back({"the document does not validate against the IDS schema", {}});
    xmlSchemaFreeValidCtxt(valid);
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(parser);
    return findings;
}

} // namespace qel::ifc::ids
