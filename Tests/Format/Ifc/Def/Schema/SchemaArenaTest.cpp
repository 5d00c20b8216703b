// Where the model's objects live: the objects of a schema's reading in memory that goes with the
// schema, every other object on the heap, whatever happened to the schemas before it.
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaExpression.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::schema;

const std::string kSmall = R"(SCHEMA S;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcKind = ENUMERATION OF (A, B);
END_TYPE;
ENTITY IfcRoot;
  Name : IfcLabel;
  Kind : IfcKind;
 WHERE
  WR1 : (SIZEOF(Name) > 0) AND (Kind <> IfcKind.B);
END_ENTITY;
END_SCHEMA;
)";

// Objects made by a host after a reading (or after one failed) must not land in that schema's
// memory: once the schema is gone, they are still written and read, and then deleted on their own.
TEST(SchemaArena, ObjectsMadeOutsideAReadingOutliveTheSchemas) {
    qel::assert::ScopedAssertCapture capture;
    std::unique_ptr<Expression> node;
    std::unique_ptr<DataTypeEnum> type;
    {
        const auto schema = ifctest::loadSchema(kSmall);
        ASSERT_NE(schema, nullptr);
        node = std::make_unique<IntegerValueExpression>(7);
        type = std::make_unique<DataTypeEnum>(std::vector<std::string>{"X", "Y"});
    }
    {
        ifctest::FailingBuffer buffer(kSmall, kSmall.find("WHERE"));
        std::istream stream(&buffer);
        EXPECT_THROW(ifctest::loadSchema(stream), qel::exception);
    }
    auto afterFailure = std::make_unique<BinaryExpression>(std::move(node), BinaryOperator::eAdd,
                                                           std::make_unique<IntegerValueExpression>(8));
    { const auto another = ifctest::loadSchema(kSmall); }
    type->items.push_back(std::string(64, 'Z'));
    EXPECT_EQ(static_cast<const IntegerValueExpression&>(*afterFailure->left).value, 7);
    EXPECT_EQ(type->items.size(), 3u);
}

// A schema far larger than the first region: every object intact, found and its rules parsed.
TEST(SchemaArena, ALargeSchemaKeepsEveryObject) {
    qel::assert::ScopedAssertCapture capture;
    constexpr int kEntities = 12000;
    std::string text = "SCHEMA L;\nTYPE IfcLabel = STRING;\nEND_TYPE;\n";
    for (int i = 0; i < kEntities; ++i)
        text += "ENTITY IfcThing" + std::to_string(i) + ";\n  LongAttributeName" + std::to_string(i) +
                " : LIST [1:?] OF IfcLabel;\n WHERE\n  WR1 : SIZEOF(LongAttributeName" + std::to_string(i) +
                ") > " + std::to_string(i) + ";\nEND_ENTITY;\n";
    text += "END_SCHEMA;\n";
    const auto schema = ifctest::loadSchema(text);
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->objects.size(), static_cast<std::size_t>(kEntities) + 1);
    for (int i = 0; i < kEntities; i += 997) {
        SCOPED_TRACE(i);
        const auto* entity = ifctest::objectAs<Entity>(*schema, "ifcthing" + std::to_string(i));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->name, "IfcThing" + std::to_string(i));
        ASSERT_EQ(entity->attributes.size(), 1u);
        ASSERT_TRUE(entity->pWhere);
        ASSERT_EQ(entity->pWhere->rules.size(), 1u);
        const auto* rule = dynamic_cast<const BinaryExpression*>(entity->pWhere->rules[0].expression.get());
        ASSERT_NE(rule, nullptr);
        const auto* bound = dynamic_cast<const IntegerValueExpression*>(rule->right.get());
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->value, i);
    }
    EXPECT_EQ(capture.size(), 0u);
}

} // namespace
