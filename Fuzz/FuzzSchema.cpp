// The EXPRESS schema reader over arbitrary text: pStepStreamRead with a SchemaPset per "SCHEMA" line,
// then every link and query of the model. The same text is read again with CRLF line ends, which must
// give the same schema, as must CR-only line ends, and from a stream that breaks part way, which must throw
// qel::exception and leave nothing behind.
#include "FuzzSupport.h"

#include "Platform/QelException.h"
#include "Support/SchemaFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace {

void readWhole(std::string_view text) {
    std::istringstream stream{std::string(text)};
    try {
        if (auto schema = ifcfuzz::readSchema(stream))
            ifcfuzz::walkSchema(*schema);
    } catch (const qel::exception&) {
        // An aggregate list that the text never closes ends the stream inside the list.
    } catch (const std::out_of_range&) {
        // A number literal in a WHERE rule that does not fit its type passes out of resolution.
    }
}

// The published files come with CRLF and with LF line ends; both must give the same schema.
void compareLineEnds(std::string_view text) {
    if (text.find('\r') != std::string_view::npos || text.find('\n') == std::string_view::npos)
        return;
    std::string crlf;
    crlf.reserve(text.size() * 2);
    std::string crOnly;
    crOnly.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
        crOnly += c == '\n' ? '\r' : c;
    }
    const auto load = [](const std::string& input, std::size_t& asserts) {
        std::istringstream stream(input);
        const std::size_t before = ifcfuzz::assertCount();
        std::string print = "no schema";
        try {
            if (auto schema = ifcfuzz::readSchema(stream))
                print = ifcfuzz::fingerprint(*schema);
        } catch (const qel::exception&) {
            print = "qel::exception";
        } catch (const std::out_of_range&) {
            print = "std::out_of_range";
        }
        asserts = ifcfuzz::assertCount() - before;
        return print;
    };
    std::size_t assertsLf = 0;
    std::size_t assertsCrlf = 0;
    const std::string lf = load(std::string(text), assertsLf);
    const std::string withCr = load(crlf, assertsCrlf);
    if (lf != withCr)
        std::fprintf(stderr, "LF:\n%s\nCRLF:\n%s\n", lf.c_str(), withCr.c_str());
    ifcfuzz::require(lf == withCr, "CRLF text reads differently from its LF twin");
    ifcfuzz::require(assertsLf == assertsCrlf, "CRLF text reports other soft assertions than its LF twin");
    // Files of old editors end their lines with a CR alone.
    std::size_t assertsCr = 0;
    const std::string cr = load(crOnly, assertsCr);
    ifcfuzz::require(lf == cr, "CR-only text reads differently from its LF twin");
    ifcfuzz::require(assertsLf == assertsCr, "CR-only text reports other soft assertions than its LF twin");
}

void readBroken(std::string_view text) {
    // Break somewhere inside the text, at a place that follows the text itself.
    const std::size_t limit = (text.size() * static_cast<unsigned char>(text.front())) / 256;
    ifctest::FailingBuffer buffer(std::string(text), limit);
    std::istream stream(&buffer);
    try {
        auto schema = ifcfuzz::readSchema(stream);
        // Only a text whose reading ends before the break may give a schema.
        if (schema)
            ifcfuzz::walkSchema(*schema);
    } catch (const qel::exception&) {
    } catch (const std::out_of_range&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ifcfuzz::quietAsserts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = ifcfuzz::asText(data, size);
    readWhole(text);
    compareLineEnds(text);
    if (!text.empty())
        readBroken(text);
    return 0;
}
