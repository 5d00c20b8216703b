/*
 * Supplies the printable names of change kinds and the two text normal forms the comparisons rest
 * on. collapsedText keeps a text readable and is used for display and for plain wording, while
 * comparedText also drops blanks that separate nothing and serves as a key for equality. Both scan
 * once and delay each blank until the next character shows whether it is needed.
 */
#include "Format/Ifc/Def/Diff/DiffChange.h"

namespace qel::ifc::def::diff {

namespace {

// A fixed list of characters instead of the C library test, so the result does not depend on the
// locale and a negative char value is no problem.
bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Bytes from 0x80 up count as word characters, so a blank between words in UTF-8 text is kept. The
// cast is needed because plain char may be signed, and such bytes would then compare as negative.
bool isWordChar(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

// The switch has no default label, so a compiler can warn when an enumerator is added without its
// words. The views refer to string literals and stay valid for the whole run.
std::string_view changeKindName(ChangeKind kind) noexcept {
    switch (kind) {
    case ChangeKind::eName:
        return "name";
    case ChangeKind::eAbstract:
        return "abstract";
    case ChangeKind::eSupertype:
        return "supertype";
    case ChangeKind::eAttributeAdded:
        return "attribute added";
    case ChangeKind::eAttributeRemoved:
        return "attribute removed";
    case ChangeKind::eAttributeType:
        return "attribute type";
    case ChangeKind::eAttributeTarget:
        return "attribute target";
    case ChangeKind::eAttributeOptional:
        return "attribute optional";
    case ChangeKind::eAttributeOrder:
        return "attribute order";
    case ChangeKind::eInverseAdded:
        return "inverse added";
    case ChangeKind::eInverseRemoved:
        return "inverse removed";
    case ChangeKind::eInverseChanged:
        return "inverse changed";
    case ChangeKind::eDeriveAdded:
        return "derived attribute added";
    case ChangeKind::eDeriveRemoved:
        return "derived attribute removed";
    case ChangeKind::eDeriveChanged:
        return "derived attribute changed";
    case ChangeKind::eUniqueAdded:
        return "unique rule added";
    case ChangeKind::eUniqueRemoved:
        return "unique rule removed";
    case ChangeKind::eUniqueChanged:
        return "unique rule changed";
    case ChangeKind::eWhereAdded:
        return "where rule added";
    case ChangeKind::eWhereRemoved:
        return "where rule removed";
    case ChangeKind::eWhereChanged:
        return "where rule changed";
    case ChangeKind::eUnderlying:
        return "underlying type";
    case ChangeKind::eEnumerationItemAdded:
        return "enumeration item added";
    case ChangeKind::eEnumerationItemRemoved:
        return "enumeration item removed";
    case ChangeKind::eSelectItemAdded:
        return "select item added";
    case ChangeKind::eSelectItemRemoved:
        return "select item removed";
    case ChangeKind::eBounds:
        return "bounds";
    case ChangeKind::eSetKind:
        return "set kind";
    case ChangeKind::eTemplateType:
        return "template type";
    case ChangeKind::eApplicableClassAdded:
        return "applicable class added";
    case ChangeKind::eApplicableClassRemoved:
        return "applicable class removed";
    case ChangeKind::eApplicableTypeValue:
        return "applicable type value";
    case ChangeKind::ePropertyAdded:
        return "property added";
    case ChangeKind::ePropertyRemoved:
        return "property removed";
    case ChangeKind::eQuantityAdded:
        return "quantity added";
    case ChangeKind::eQuantityRemoved:
        return "quantity removed";
    case ChangeKind::eValueKind:
        return "kind";
    case ChangeKind::eDataType:
        return "data type";
    case ChangeKind::eUnit:
        return "unit";
    case ChangeKind::eDefinitionText:
        return "definition";
    }
    return "change";
}

std::string collapsedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const char c : text) {
        if (isBlank(c)) {
            // Leading blanks are dropped because nothing has been written yet; trailing ones
            // because a pending blank is written only before a further character. "  a \t b "
            // gives "a b".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
        out += c;
    }
    return out;
}

std::string comparedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    bool quoted = false;
    for (const char c : text) {
        // Inside quotes everything is copied as it stands, blanks included, up to the closing
        // quote. A doubled quote closes and at once reopens the literal, so 'it''s' passes through
        // whole. An unclosed quote keeps the rest of the text unchanged.
        if (quoted) {
            out += c;
            quoted = c != '\'';
            continue;
        }
        if (isBlank(c)) {
            pendingBlank = !out.empty();
            continue;
        }
        // A pending blank implies that `out` is not empty, so back() has a character to read. The
        // blank survives only where dropping it would fuse two words: "IF a  = 'x  y'" becomes "IF
        // a='x  y'".
        if (pendingBlank && isWordChar(out.back()) && isWordChar(c))
            out += ' ';
        pendingBlank = false;
        out += c;
        quoted = c == '\'';
    }
    return out;
}

} // namespace qel::ifc::def::diff
