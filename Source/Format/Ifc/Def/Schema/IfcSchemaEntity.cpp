#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"

#include "Format/Ifc/Def/Schema/EntityMarks.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/ObjectCast.h"
#include "Format/Ifc/Def/Schema/WordFind.h"
#include "Platform/QelAssert.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"

#include <algorithm>
#include <istream>
#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

namespace {

constexpr std::string_view kColon = " : ";

// The first " : " of a line, looked for by its colon: lines are full of spaces.
std::size_t findColon(std::string_view line) {
    return findByAnchor(line, kColon, 1);
}

std::size_t firstNonBlank(std::string_view line, std::size_t from) {
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return from;
}

// The name before " : ": from the first non-blank character at or after `from`, trailing spaces cut.
std::string nameBefore(std::string_view line, std::size_t from, std::size_t colon) {
    const std::size_t begin = std::min(firstNonBlank(line, from), colon);
    std::size_t end = colon;
    while (end > begin && line[end - 1] == ' ')
        --end;
    return std::string(line.substr(begin, end - begin));
}

// Cuts a "--" remark that is not inside a string literal, with the blanks before it.
void dropTailRemark(std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'')
            quoted = !quoted;
        else if (!quoted && line[i] == '-' && i + 1 < line.size() && line[i + 1] == '-') {
            while (i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t'))
                --i;
            line.resize(i);
            break;
        }
    }
}

// Joins a continuation line with one blank, so that words of two lines stay apart; a line of blanks
// adds nothing.
void appendJoined(std::string& joined, std::string_view next) {
    const std::size_t begin = next.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return;
    const std::size_t end = next.find_last_not_of(" \t") + 1;
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t'))
        joined.pop_back();
    joined += ' ';
    joined.append(next.substr(begin, end - begin));
}

// Clause states: not begun, inside the clause, ended.
enum class Section { eBefore, eInside, eAfter };

// Reads one ENTITY block line by line. Each clause has a reader of its own, and every line passes the
// clause readers in the order of the block's grammar:
//
//   head        := [ ABSTRACT ] [ SUPERTYPE OF (ONEOF (names)) ] [ SUBTYPE OF (name); ]
//   explicit    := { name : [ OPTIONAL ] type; }
//   clauses     := [ INVERSE { name : type FOR name; } ] [ UNIQUE { label : names; } ]
//                  [ DERIVE { name : type := expression; } ] [ WHERE rules ]
//   end         := END_ENTITY;
//
// Clauses are found by their keywords anywhere in a line, and a clause ends at the first line without
// " : ", which the later readers still see.
class EntityReader {
public:
    EntityReader(Entity& entity, Schema& schema, ReadLineHelper& helper, std::istream& stream)
        : entity_(entity), schema_(schema), helper_(helper), stream_(stream) {}

    void read() {
        for (;;) {
            helper_.next(stream_);
            if (!helper_.line.empty() && lineRead())
                return;
            if (stream_.eof())
                return;
        }
    }

private:
    // True at the END_ENTITY line.
    bool lineRead() {
        std::size_t at = head();
        if (!supertypeOf(at) || !subtypeOf(at) || explicitAttribute(at))
            return false;
        inverseClause(at);
        uniqueClause();
        deriveClause();
        whereClause();
        return holdsEndKeyword(helper_.line, "END_ENTITY");
    }

    // ABSTRACT, looked for on the first line after the head line only.
    std::size_t head() {
        if (!firstLine_)
            return 0;
        firstLine_ = false;
        const std::size_t abstractAt = helper_.line.find("ABSTRACT");
        if (abstractAt == std::string::npos)
            return 0;
        entity_.abstract = true;
        return abstractAt + 9;
    }

    // SUPERTYPE OF (ONEOF (names)), whose list may run over several lines; false while the line is
    // still inside it.
    bool supertypeOf(std::size_t& at) {
        if (supertype_ == Section::eBefore) {
            constexpr std::string_view keyword = "SUPERTYPE OF (ONEOF";
            const std::size_t found = findByAnchor(helper_.line, keyword, 13);
            if (found == std::string::npos)
                return true;
            at = found + keyword.size();
            supertype_ = Section::eInside;
        }
        if (supertype_ != Section::eInside)
            return true;
        std::uint64_t listAt = at;
        if (entity_.subtypeNames.empty())
            entity_.subtypeNames = helper_.getNamesInList(listAt, stream_);
        const std::string& line = helper_.line;
        at = listAt < line.size() ? static_cast<std::size_t>(listAt) : line.size();
        const std::size_t close = line.find(')', at);
        if (close == std::string::npos)
            return false;
        supertype_ = Section::eAfter;
        at = close + 1;
        return true;
    }

    // SUBTYPE OF (name); false while its "(" has not come.
    bool subtypeOf(std::size_t& at) {
        const std::string& line = helper_.line;
        if (subtype_ == Section::eBefore) {
            constexpr std::string_view keyword = "SUBTYPE OF ";
            const std::size_t found = findByAnchor(line, keyword, 4);
            if (found == std::string::npos)
                return true;
            at = found + keyword.size();
            subtype_ = Section::eInside;
        }
        if (subtype_ != Section::eInside)
            return true;
        const std::size_t open = line.find('(', std::min(at, line.size()));
        if (open == std::string::npos)
            return false;
        const std::size_t close = line.find(");", open + 1);
        entity_.supertypeName.assign(line, open + 1,
                                     close == std::string::npos ? std::string::npos : close - open - 1);
        subtype_ = Section::eAfter;
        at = close == std::string::npos ? line.size() : close + 2;
        return true;
    }

    // name : [ OPTIONAL ] type; until a clause keyword closes the explicit attributes. True when the
    // line was one.
    bool explicitAttribute(std::size_t at) {
        if (attributesClosed_)
            return false;
        const std::string& line = helper_.line;
        const std::size_t colon = findColon(line);
        if (colon == std::string::npos)
            return false;
        entity_.attributes.emplace_back(entity_, nameBefore(line, at, colon), line, colon + kColon.size());
        return true;
    }

    // INVERSE, then name : type FOR name; per line.
    void inverseClause(std::size_t at) {
        const std::string& line = helper_.line;
        if (inverse_ == Section::eBefore) {
            if (findByAnchor(line, "INVERSE", 2) != std::string::npos) {
                attributesClosed_ = true;
                inverse_ = Section::eInside;
            }
            return;
        }
        if (inverse_ != Section::eInside)
            return;
        const std::size_t colon = findColon(line);
        if (colon == std::string::npos) {
            inverse_ = Section::eAfter;
            return;
        }
        const std::size_t forAt = line.find(" FOR ", colon);
        if (forAt == std::string::npos)
            return;
        const std::size_t typeAt = colon + kColon.size();
        const std::size_t nameAt = forAt + 5;
        const std::size_t semicolon = line.find(';', nameAt);
        entity_.inverseAttributes.emplace_back(
            entity_, nameBefore(line, at, colon), line.substr(typeAt, forAt > typeAt ? forAt - typeAt : 0),
            line.substr(nameAt, semicolon == std::string::npos ? std::string::npos : semicolon - nameAt));
    }

    // UNIQUE, then label : names; per line.
    void uniqueClause() {
        const std::string& line = helper_.line;
        if (unique_ == Section::eBefore) {
            if (findByAnchor(line, "UNIQUE", 3) != std::string::npos) {
                attributesClosed_ = true;
                entity_.pUnique = std::make_unique<Unique>();
                unique_ = Section::eInside;
            }
            return;
        }
        if (unique_ != Section::eInside)
            return;
        const std::size_t colon = findColon(line);
        if (colon == std::string::npos) {
            unique_ = Section::eAfter;
            return;
        }
        const std::size_t begin = std::min(firstNonBlank(line, 0), colon);
        entity_.pUnique->vUniqueAdd(entity_, line.substr(begin, colon - begin), helper_,
                                    colon + kColon.size());
    }

    // DERIVE, then name : type := expression; each entry joined over its lines.
    void deriveClause() {
        std::string& line = helper_.line;
        if (derive_ == Section::eBefore) {
            if (findByAnchor(line, "DERIVE", 4) != std::string::npos) {
                attributesClosed_ = true;
                entity_.pDerive = std::make_unique<Derive>();
                derive_ = Section::eInside;
            }
            return;
        }
        if (derive_ != Section::eInside)
            return;
        if (findColon(line) == std::string::npos) {
            derive_ = Section::eAfter;
            return;
        }
        // Only the appended part is searched, so an entry that never ends stays linear.
        dropTailRemark(line);
        bool complete = line.find(';') != std::string::npos;
        while (!complete && nextSchemaLine(stream_, next_)) {
            dropTailRemark(next_);
            complete = next_.find(';') != std::string::npos;
            appendJoined(line, next_);
        }
        const std::size_t colon = findColon(line);
        const std::size_t begin = std::min(firstNonBlank(line, 0), colon);
        const std::string_view text = line;
        entity_.pDerive->vDeriveAdd(text.substr(begin, colon - begin), text.substr(colon + kColon.size()));
    }

    // WHERE: the rule lines go to the Where reader, which leaves the line that ended them.
    void whereClause() {
        const std::size_t where = findByAnchor(helper_.line, "WHERE", 1);
        if (where == std::string::npos)
            return;
        attributesClosed_ = true;
        entity_.pWhere = std::make_unique<Where>(schema_, helper_, where + 5, stream_);
    }

    Entity& entity_;
    Schema& schema_;
    ReadLineHelper& helper_;
    std::istream& stream_;
    std::string next_;
    bool firstLine_ = true;
    bool attributesClosed_ = false;
    Section supertype_ = Section::eBefore;
    Section subtype_ = Section::eBefore;
    Section inverse_ = Section::eBefore;
    Section unique_ = Section::eBefore;
    Section derive_ = Section::eBefore;
};

} // namespace

Entity::Entity() : ObjectBase(eEntity) {}

Entity::Entity(Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : ObjectBase(eEntity, helper, position + 6) {
    EntityReader(*this, schema, helper, stream).read();
}

Entity::~Entity() = default;

void Entity::accept(ObjectVisitor& visitor) const {
    visitor.visitEntity(*this);
}

const Entity* Entity::pChainTopGet() const {
    // Union-find over the supertype links: the hints only ever point further up the chain, and are
    // shortened on the way, so a chain as long as the schema is walked about once in all.
    const Entity* top = this;
    while (top->pChainTop_)
        top = top->pChainTop_;
    for (const Entity* at = this; at->pChainTop_ && at->pChainTop_ != top;) {
        const Entity* next = at->pChainTop_;
        at->pChainTop_ = top;
        at = next;
    }
    return top;
}

void Entity::vUpdate(Schema& schema) {
    if (!supertypeName.empty()) {
        ObjectBase* found = schema.pObjectFromName(supertypeName);
        const Entity* supertype =
            found && found->objectType == eEntity ? objectCast<const Entity>(found) : nullptr;
        QEL_SOFT_ASSERT(supertype, "Entity not found", "qel::ifc::def::schema::Entity::vUpdate");
        // A link that closes a ring of supertypes is left out, so that every walk up the chain ends.
        // This entity has no supertype yet, so the link closes a ring exactly when the top of the
        // supertype's chain is this entity.
        const bool ring = supertype && supertype->pChainTopGet() == this;
        if (ring)
            QEL_SOFT_FAIL("Supertype cycle: " + name, "qel::ifc::def::schema::Entity::vUpdate");
        pSupertype = ring ? nullptr : supertype;
        pChainTop_ = pSupertype;
    }

    // Rings of subtype lists are cut once all lists are linked (Schema::Schema), in one walk over the
    // whole graph.
    subtypes.reserve(subtypeNames.size());
    for (const std::string& subtypeName : subtypeNames) {
        ObjectBase* found = schema.pObjectFromName(subtypeName);
        auto* subtype = found && found->objectType == eEntity ? objectCast<Entity>(found) : nullptr;
        QEL_SOFT_ASSERT(subtype, "Entity not found", "qel::ifc::def::schema::Entity::vUpdate");
        if (subtype)
            subtypes.push_back(subtype);
    }

    for (Attribute& attribute : attributes) {
        attribute.vUpdate(schema);
        schema.attributesByName.emplace(attribute.nameUpper, &attribute);
    }

    if (pDerive)
        for (DeriveValue& value : pDerive->values)
            value.update(*this);
    if (pWhere)
        pWhere->parseRules(schema);
}

void Entity::vUpdateInverse(Schema& schema) {
    for (AttributeInverse& inverse : inverseAttributes)
        inverse.vUpdate(schema);
}

void Entity::vNumber(std::uint16_t& counter) {
    // Pre-order numbering without recursion, since subtype chains can be as long as the schema. An
    // entity that two supertypes of this tree list is numbered once, under the first: numbering it
    // again under every path to it would cost time exponential in the depth of such a graph.
    struct Frame {
        Entity* entity;
        std::size_t next;
    };
    EntityMarks numbered(subtypes.size() + 1);
    numbered.set(this, 1);
    std::vector<Frame> path{{this, 0}};
    firstNumber = ++counter;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.entity->subtypes.size()) {
            frame.entity->lastNumber = counter;
            path.pop_back();
            continue;
        }
        Entity* subtype = frame.entity->subtypes[frame.next++];
        if (!numbered.set(subtype, 1))
            continue;
        subtype->firstNumber = ++counter;
        path.push_back({subtype, 0});
    }
}

const Attribute* Entity::pAttributeFromNameUpper(std::string_view nameUpperText,
                                                 bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const Attribute& attribute : entity->attributes)
            if (attribute.nameUpper == nameUpperText)
                return &attribute;
    return nullptr;
}

const Attribute* Entity::pAttributeFromName(const AttributeName& key, bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const Attribute& attribute : entity->attributes)
            if (attribute.nameHash == key.hash && attribute.name == key.nameView)
                return &attribute;
    return nullptr;
}

const AttributeInverse* Entity::pAttributeInverseFromNameUpper(std::string_view nameUpperText,
                                                               bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const AttributeInverse& inverse : entity->inverseAttributes)
            if (inverse.nameUpper == nameUpperText)
                return &inverse;
    return nullptr;
}

const AttributeInverse* Entity::pAttributeInverseFromName(std::string_view nameText,
                                                          bool searchSupertypes) const {
    return pAttributeInverseFromNameUpper(qel::toUpper(nameText), searchSupertypes);
}

const Entity* Entity::pCommonBaseGet(const Entity& a, const Entity& b) {
    if (&a == &b)
        return &a;
    std::vector<const Entity*> chainA;
    std::vector<const Entity*> chainB;
    for (const Entity* up = &a; up; up = up->pSupertype)
        chainA.push_back(up);
    for (const Entity* up = &b; up; up = up->pSupertype)
        chainB.push_back(up);
    const Entity* common = nullptr;
    for (auto itA = chainA.rbegin(), itB = chainB.rbegin();
         itA != chainA.rend() && itB != chainB.rend() && *itA == *itB; ++itA, ++itB)
        common = *itA;
    return common;
}

} // namespace qel::ifc::def::schema
