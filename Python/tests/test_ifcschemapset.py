"""The Python module against the real IFC4 schema and its definitions, and against the tool."""

import json
import subprocess
import warnings

import pytest

import ifcschemapset as isp

MINI = """SCHEMA MINI;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF(IfcThing));
  Name : OPTIONAL IfcLabel;
END_ENTITY;

ENTITY IfcThing
 SUBTYPE OF (IfcRoot);
END_ENTITY;

ENTITY IfcStray
 SUBTYPE OF (IfcNowhere);
END_ENTITY;
END_SCHEMA;
"""


@pytest.fixture(scope="module")
def ifc4(data_dir):
    return isp.load_schema(data_dir / "express" / "IFC4.exp", assertions=[])


@pytest.fixture(scope="module")
def psd(ifc4, data_dir):
    return isp.load_definitions(ifc4, data_dir / "psd" / "IFC4")


def tool_json(ifcpset, *args):
    run = subprocess.run([ifcpset, *args, "--json", "--quiet"], capture_output=True, text=True, check=False)
    assert run.returncode in (0, 1), run.stderr
    return json.loads(run.stdout)


def test_entity_answers_what_the_tool_answers(ifc4, data_dir, ifcpset):
    for name in ("IfcWall", "IfcRoot", "IfcRelDefinesByProperties", "IfcCartesianPoint"):
        expected = tool_json(ifcpset, "entity", str(data_dir / "express" / "IFC4.exp"), name)
        entity = ifc4.entity(name.upper())
        assert entity.name == expected["name"]
        assert entity.abstract == expected["abstract"]
        assert (entity.supertype.name if entity.supertype else None) == expected["supertype"]
        assert [e.name for e in entity.subtypes()] == expected["subtypes"]
        assert [a.name for a in entity.attributes()] == [a["name"] for a in expected["attributes"]]
        assert [(a.name, a.type, a.optional, a.entity.name) for a in entity.attributes(inherited=True)] == [
            (a["name"], a["type"], a["optional"], a.get("declaredBy", name))
            for a in expected["inheritedAttributes"] + expected["attributes"]
        ]
        assert [(i.name, i.for_attribute) for i in entity.inverses(inherited=True)] == [
            (i["name"], i["for"]) for i in expected["inheritedInverses"] + expected["inverses"]
        ]
        assert [(d.name, d.expression) for d in entity.derived()] == [
            (d["name"], d["expression"]) for d in expected["derived"]
        ]
        assert [tuple(r) for r in entity.where_rules()] == [(r["label"], r["text"]) for r in expected["where"]]


def test_sets_and_property_answer_what_the_tool_answers(psd, data_dir, ifcpset):
    schema, defs = str(data_dir / "express" / "IFC4.exp"), str(data_dir / "psd" / "IFC4")
    for entity, predefined in (("IfcWall", None), ("IfcDoor", None), ("IfcWall", "SOLIDWALL"), ("IfcWallType", None)):
        asked = f"{entity}/{predefined}" if predefined else entity
        expected = tool_json(ifcpset, "sets", schema, "--defs", defs, asked)
        assert [s.name for s in psd.applicable_sets(entity, predefined)] == [s["name"] for s in expected]
    for name in ("Pset_WallCommon.IsExternal", "Qto_WallBaseQuantities.Length", "IfcWall.Name", "Pset_DoorCommon.FireRating"):
        expected = tool_json(ifcpset, "property", schema, "--defs", defs, name)
        assert psd.property_type(name) == (expected["type"] or None)


def test_schema_lookup(ifc4):
    wall = ifc4.entity("ifcwall")
    assert ifc4.name == "IFC4" and wall.name == "IfcWall"
    assert [e.name for e in wall.supertypes()][:3] == ["IfcBuildingElement", "IfcElement", "IfcProduct"]
    assert wall.supertypes()[-1].name == "IfcRoot" and wall.supertypes()[-1].supertype is None
    assert wall.is_subtype_of("IfcProduct") and wall.is_subtype_of(wall)
    assert not ifc4.entity("IfcProduct").is_subtype_of(wall)
    assert ifc4.type("ifclabel").name == "IfcLabel" and ifc4.type("IfcLabel").kind == "simple"
    assert ifc4.type("IfcWallTypeEnum").kind == "enumeration"
    assert wall in ifc4.entities() and len(ifc4.entities()) > 700 and len(ifc4.types()) > 300
    assert {wall, ifc4.entity("IFCWALL")} == {wall}


@pytest.mark.parametrize(
    "call, error, text",
    [
        (lambda s: s.entity("IfcWal"), KeyError, "did you mean IfcWall?"),
        (lambda s: s.entity("IfcLabel"), KeyError, "a defined type"),
        (lambda s: s.type("IfcWall"), KeyError, "an entity"),
        (lambda s: s.entity("IfcWall").is_subtype_of("Nothing"), KeyError, "no entity"),
    ],
)
def test_schema_lookup_errors(ifc4, call, error, text):
    with pytest.raises(error, match=text):
        call(ifc4)


def test_definitions(psd, ifc4):
    wall_common = psd.set("PSET_WALLCOMMON")
    assert wall_common.name == "Pset_WallCommon" and wall_common.kind == "PropertySetDef"
    assert "IsExternal" in wall_common.members and wall_common.applicable_classes == ["IfcWall"]
    assert wall_common in psd.sets and len(psd) == len(psd.sets)
    assert wall_common in psd.applicable_sets(ifc4.entity("IfcWall"))
    assert psd.property_type("pset_wallcommon.isexternal") is None  # member names are exact
    assert psd.property_type("no dot") is None
    with pytest.raises(KeyError, match="did you mean Pset_WallCommon"):
        psd.set("Pset_WallComon")
    with pytest.raises(ValueError, match="not a predefined type of IfcWall"):
        psd.applicable_sets("IfcWall", "BOGUS")
    assert all(e.file and e.severity in ("Error", "FatalError") and e.message for e in psd.errors)


def test_errors_of_definition_files(ifc4, tmp_path):
    (tmp_path / "broken.xml").write_text("<PropertySetDef><Name>x</Nam></PropertySetDef>")
    (tmp_path / "other.xml").write_text("<Foo/>")
    (tmp_path / "unknown.xml").write_text(
        "<PropertySetDef><Name>Pset_X</Name><ApplicableClasses><ClassName>IfcNothing</ClassName>"
        "</ApplicableClasses><PropertyDefs/></PropertySetDef>"
    )
    defs = isp.load_definitions(ifc4, [tmp_path])
    by_file = {e.file.rsplit("/", 1)[-1]: e for e in defs.errors}
    assert by_file["broken.xml"].line == 1 and "not well-formed" in by_file["broken.xml"].message
    assert "neither PropertySetDef" in by_file["other.xml"].message
    assert by_file["unknown.xml"].subject == "IfcNothing" and by_file["unknown.xml"].set == "Pset_X"
    with pytest.raises(FileNotFoundError):
        isp.load_definitions(ifc4, tmp_path / "missing")


def test_load_errors(tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        isp.load_schema(tmp_path / "missing.exp")
    assert missing.value.filename.endswith("missing.exp")
    (tmp_path / "empty.exp").write_text("no schema here\n")
    with pytest.raises(isp.SchemaError, match="empty.exp: holds no SCHEMA line"):
        isp.load_schema(tmp_path / "empty.exp")
    with pytest.raises(isp.SchemaError, match="is a folder"):
        isp.load_schema(tmp_path)


def test_soft_assertions_are_collected_or_warned_never_printed(tmp_path, capfd):
    path = tmp_path / "mini.exp"
    path.write_text(MINI)
    collected = []
    schema = isp.load_schema(path, assertions=collected)
    assert [(a.message, a.function) for a in collected] == [
        ("Entity not found", "qel::ifc::def::schema::Entity::vUpdate")
    ]
    with pytest.warns(isp.SoftAssertionWarning, match="Entity not found"):
        isp.load_schema(path)
    with warnings.catch_warnings():
        warnings.simplefilter("error", isp.SoftAssertionWarning)
        with pytest.raises(isp.SoftAssertionWarning):
            isp.load_schema(path)
    assert capfd.readouterr().err == ""
    # Objects keep their schema alive.
    thing = schema.entity("IfcThing")
    del schema
    assert thing.supertype.name == "IfcRoot" and thing.attributes(inherited=True)[0].name == "Name"
