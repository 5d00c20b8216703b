#pragma once

#include "Format/Ifc/Def/Common/IfcApplicableClasses.h"
#include "Format/Ifc/Def/Common/IfcDefBase.h"
#include "Format/Ifc/Def/Common/IfcTemplateType.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {

class XmlSetErrors;
struct ExtraExportInfo;

/// A property set or quantity set definition.
class IFCSCHEMAPSET_EXPORT SetDef : public DefBase {
public:
    /// Made in code: only `nameText` set, identifier nil, template type NOTDEFINED.
    explicit SetDef(std::string nameText);
    ~SetDef() override;

    /// Checks the applicable classes against `schema`: each must be an entity of it (any letter case),
    /// and a predefined type must be a value of the enumeration of the entity's PredefinedType
    /// attribute. SCHEMA/Class, whose text before the slash is not an entity while the text after it
    /// is, is that class without a predefined type. Each problem is one record in `errors`; when `errors`
    /// holds any record afterwards, its setName becomes this set's name. False (refused) when a class's
    /// PredefinedType attribute does not have a defined type, whatever the order of the classes; true
    /// otherwise.
    virtual bool checkForErrors(const qel::ifc::def::schema::Schema& schema, XmlSetErrors& errors) const;
    /// Writes the set under or into `element` (as each kind says) and returns the set's element.
    virtual qel::xml::Element exportDef(qel::xml::Element& element, const ExtraExportInfo* info) const = 0;
    /// The tag of the set's element: "PropertySetDef" or "QtoSetDef".
    virtual std::string_view getElementName() const = 0;

    /// Writes "Name", "Definition", "ApplicableClasses" (always, one "ClassName" per class) and
    /// "ApplicableTypeValue" into the set's `element`; no identifier, template type or version.
    void vExportCommon(qel::xml::Element& element) const;

    /// Attribute "version" of "IfcVersion".
    std::string ifcVersion;
    /// Attribute "templatetype" of the set's element.
    TemplateType templateType = TemplateType::NOTDEFINED;
    /// The "ClassName" children of "ApplicableClasses", in document order.
    std::vector<ApplicableClasses> applicableClasses;
    /// Text of "ApplicableTypeValue".
    std::string applicableTypeValue;

protected:
    /// Reads the attributes "ifdguid" and "templatetype" of the set's `element`; a template type
    /// other than the ten names (empty excepted) records "Illegal templatetype used" and stays
    /// NOTDEFINED.
    SetDef(const qel::xml::const_Element& element, XmlSetErrors& errors);

    /// DefBase::boCheck, then "IfcVersion" (only with a "version" attribute, else false),
    /// "ApplicableClasses" and "ApplicableTypeValue"; false for any other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
};

} // namespace qel::ifc::def::xml
