// Schemas shaped to break the resolution passes: long chains of defined types, selects and subtypes,
// and subtype graphs that are not trees. Each must load completely, without exhausting the stack or
// walking the same part of the graph over and over.
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using namespace qel::ifc::def::schema;
using ifctest::objectAs;

// Deep enough that one stack frame per level overflows the default 8 MB stack in every build.
constexpr std::size_t kDepth = 200000;

// Builds numbered names such as T0 or E199999, so a loop can name a declaration before writing it.
std::string name(const char* prefix, std::size_t i) {
    return prefix + std::to_string(i);
}

// ENTITY <name> with an optional ONEOF list and an optional supertype, as the corpus lays them out.
void entity(std::string& text, const std::string& entityName, const std::string& subtypes,
            const std::string& supertype, const std::string& body = "") {
    // The header stays open until a semicolon: it follows SUBTYPE OF when there is a supertype,
    // else it stands on a line of its own. A0 with subtypes "A1, B1" and no supertype gives
    // "ENTITY A0", " SUPERTYPE OF (ONEOF(A1, B1))", ";".
    text += "ENTITY " + entityName + "\n";
    if (!subtypes.empty())
        text += " SUPERTYPE OF (ONEOF(" + subtypes + "))\n";
    if (!supertype.empty())
        text += " SUBTYPE OF (" + supertype + ");\n";
    else
        text += ";\n";
    // The body goes in as it is, so it must bring its own semicolons and final line end.
    text += body + "END_ENTITY;\n";
}

TEST(SchemaShape, LongChainOfDefinedTypesResolvesToItsEnd) {
    std::string text = "SCHEMA T;\n";
    // Each type names the one declared after it, so every reference here points forward, and only
    // T199999 reaches a built-in type.
    for (std::size_t i = 0; i + 1 < kDepth; ++i)
        text += "TYPE " + name("T", i) + " = " + name("T", i + 1) + ";\nEND_TYPE;\n";
    text += "TYPE " + name("T", kDepth - 1) + " = REAL;\nEND_TYPE;\nEND_SCHEMA;\n";

    qel::assert::ScopedAssertCapture capture;
    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    const Type* first = objectAs<Type>(*schema, "T0");
    ASSERT_TRUE(first);
    // T0 names no built-in type itself; its data type has to come through all 199999 links from
    // the end of the chain.
    ASSERT_TRUE(first->pDataType);
    EXPECT_EQ(first->pDataType->dataKind, 0); // REAL
    // The direct link must survive the resolution: T0 still points at T1, its neighbour, and not
    // at the last type.
    EXPECT_EQ(first->pUnderlying, schema->pObjectFromName("T1"));
    EXPECT_EQ(objectAs<Type>(*schema, "T1")->derivedTypes.size(), 1u);
    EXPECT_EQ(capture.size(), 0u);
}

TEST(SchemaShape, LongRingOfDefinedTypesIsCutOnce) {
    std::string text = "SCHEMA R;\n";
    // The modulo closes the ring: T199999 is defined as T0, so no type in it leads to a built-in
    // one.
    for (std::size_t i = 0; i < kDepth; ++i)
        text += "TYPE " + name("T", i) + " = " + name("T", (i + 1) % kDepth) + ";\nEND_TYPE;\n";
    text += "END_SCHEMA;\n";

    qel::assert::ScopedAssertCapture capture;
    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    std::size_t cut = 0;
    // A null link marks a cut. With none, following pUnderlying would never end; with more than
    // one, links that do no harm would be lost too.
    for (std::size_t i = 0; i < kDepth; ++i)
        cut += objectAs<Type>(*schema, name("T", i))->pUnderlying == nullptr;
    EXPECT_EQ(cut, 1u);
}

TEST(SchemaShape, LongChainOfSelectsIsSearchedToItsEnd) {
    std::string text = "SCHEMA S;\n";
    // The next select stands beside Other at each level, while Leaf is listed only by S199999.
    for (std::size_t i = 0; i + 1 < kDepth; ++i)
        text += "TYPE " + name("S", i) + " = SELECT\n (" + name("S", i + 1) + ", Other);\nEND_TYPE;\n";
    text += "TYPE " + name("S", kDepth - 1) + " = SELECT\n (Leaf);\nEND_TYPE;\n";
    entity(text, "Leaf", "", "");
    entity(text, "Other", "", "");
    entity(text, "Stranger", "", "");
    text += "END_SCHEMA;\n";

    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    const auto* select = dynamic_cast<const DataTypeSelect*>(objectAs<Type>(*schema, "S0")->pDataType);
    ASSERT_TRUE(select);
    // Leaf is found only after passing through every select below S0.
    EXPECT_TRUE(select->isCompatible(*schema->pObjectFromName("Leaf")));
    // Stranger is in no select, so the answer is false only once the whole chain has been
    // searched.
    EXPECT_FALSE(select->isCompatible(*schema->pObjectFromName("Stranger")));
}

TEST(SchemaShape, LongSubtypeChainIsLinkedNumberedAndMarked) {
    std::string text = "SCHEMA C;\n";
    for (std::size_t i = 0; i < kDepth; ++i) {
        // Only E0 has the attribute and the inverse that refers back to it, so a mark found on the
        // last entity must have come down the chain.
        const std::string body =
            i == 0 ? " Owner : E0;\n INVERSE\n  Users : SET [0:?] OF E0 FOR Owner;\n" : "";
        entity(text, name("E", i), i + 1 < kDepth ? name("E", i + 1) : "", i > 0 ? name("E", i - 1) : "",
               body);
    }
    text += "END_SCHEMA;\n";

    qel::assert::ScopedAssertCapture capture;
    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    EXPECT_EQ(capture.size(), 0u);
    const Entity* root = objectAs<Entity>(*schema, "E0");
    const Entity* last = objectAs<Entity>(*schema, name("E", kDepth - 1));
    ASSERT_TRUE(root && last);
    std::size_t depth = 0;
    // Counts the steps up to E0, which has no supertype: 199999 for 200000 entities.
    for (const Entity* up = last->pSupertype; up; up = up->pSupertype)
        ++depth;
    EXPECT_EQ(depth, kDepth - 1);
    EXPECT_EQ(root->firstNumber, 1);
    // The expected number is taken modulo 65536, as 200000 does not fit in 16 bits: 200000 - 3 *
    // 65536 = 3392.
    EXPECT_EQ(last->firstNumber, static_cast<std::uint16_t>(kDepth));
    EXPECT_TRUE(last->referencedByInverse);
}

// One root, then two entities per level, each listing both of the next level: 2^39 paths through
// 79 entities.
TEST(SchemaShape, SubtypeGraphThatIsNoTreeIsNumberedOncePerEntity) {
    constexpr std::size_t levels = 40;
    std::string text = "SCHEMA D;\n";
    entity(text, "A0", "A1, B1", "", " Owner : A0;\n INVERSE\n  Users : SET [0:?] OF A0 FOR Owner;\n");
    for (std::size_t i = 1; i < levels; ++i)
        for (const char* side : {"A", "B"}) {
            // The last level lists no subtypes, which ends the graph.
            const std::string next =
                i + 1 < levels ? name("A", i + 1) + ", " + name("B", i + 1) : std::string();
            // Both entities of a level name only the A above as supertype, though the B above
            // lists them as well; that second listing is what makes the graph no tree.
            entity(text, side + std::to_string(i), next, name("A", i - 1));
        }
    text += "END_SCHEMA;\n";

    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    const Entity* root = objectAs<Entity>(*schema, "A0");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->subtypes.size(), 2u);
    EXPECT_EQ(root->firstNumber, 1);
    // Every entity below A0 is reached and numbered inside A0's range, each exactly once.
    EXPECT_EQ(root->lastNumber, 2 * levels - 1);
    for (std::size_t i = 1; i < levels; ++i)
        for (const char* side : {"A", "B"}) {
            SCOPED_TRACE(std::string(side) + std::to_string(i));
            const Entity* below = objectAs<Entity>(*schema, std::string(side) + std::to_string(i));
            ASSERT_TRUE(below);
            // The root's range is 1 to 79, so each entity below must start at 2 or later and end
            // by 79.
            EXPECT_GT(below->firstNumber, root->firstNumber);
            EXPECT_LE(below->lastNumber, root->lastNumber);
            EXPECT_TRUE(below->referencedByInverse);
        }
}

} // namespace
