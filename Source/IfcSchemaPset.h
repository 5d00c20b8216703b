#pragma once

// The whole public interface of the library.

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelAssert.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"
#include "Platform/QelXml.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectBase.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDerive.h"
#include "Format/Ifc/Def/Schema/IfcSchemaUnique.h"
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"
