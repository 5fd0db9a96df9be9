# Compiles every file under assets/ into the executable: an assembler file of
# .incbin directives (fast, no hex dumps) plus a C++ table of (stored name, bytes).
# Stored names are "Orvanti.Assets." + the relative path with backslashes, in sorted order.

file(GLOB_RECURSE TOVREL_ASSET_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER TOVREL_ASSET_FILES EXCLUDE REGEX "(^|/)\\.")
list(SORT TOVREL_ASSET_FILES)

set(_asm "// Generated: embedded assets.\n.section .rodata\n")
set(_cpp "// Generated: table of embedded assets.\n#include \"platform/EmbeddedAssets.h\"\n\nextern \"C\" {\n")
set(_table "")
set(_deps "")
set(_i 0)
foreach(rel ${TOVREL_ASSET_FILES})
  set(abs ${CMAKE_SOURCE_DIR}/assets/${rel})
  list(APPEND _deps ${abs})
  string(REPLACE "/" "\\\\" stored "${rel}")
  string(APPEND _asm ".balign 16\n.global tovrel_asset_${_i}_begin\ntovrel_asset_${_i}_begin:\n.incbin \"${abs}\"\n.global tovrel_asset_${_i}_end\ntovrel_asset_${_i}_end:\n.byte 0\n")
  string(APPEND _cpp "extern const unsigned char tovrel_asset_${_i}_begin[];\nextern const unsigned char tovrel_asset_${_i}_end[];\n")
  string(APPEND _table "    {\"Orvanti.Assets.${stored}\", tovrel_asset_${_i}_begin, tovrel_asset_${_i}_end},\n")
  math(EXPR _i "${_i} + 1")
endforeach()
string(APPEND _asm ".section .note.GNU-stack,\"\",@progbits\n")
string(APPEND _cpp "}\n\nnamespace Orvanti::Core {\nnamespace {\nstruct RawAsset { const char* Name; const unsigned char* Begin; const unsigned char* End; };\nconst RawAsset kRawAssets[] = {\n${_table}    {nullptr, nullptr, nullptr}\n};\n}\n\nstd::span<const EmbeddedAsset> EmbeddedAssets() {\n    static const std::vector<EmbeddedAsset> table = [] {\n        std::vector<EmbeddedAsset> out;\n        for (const RawAsset* a = kRawAssets; a->Name; ++a)\n            out.push_back({a->Name, {reinterpret_cast<const std::byte*>(a->Begin), static_cast<size_t>(a->End - a->Begin)}});\n        return out;\n    }();\n    return table;\n}\n}\n")

set(_gen ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${_gen})
# Written through a temporary so an unchanged list does not force a rebuild.
file(WRITE ${_gen}/EmbeddedAssets.S.tmp "${_asm}")
file(WRITE ${_gen}/EmbeddedAssetsTable.cpp.tmp "${_cpp}")
configure_file(${_gen}/EmbeddedAssets.S.tmp ${_gen}/EmbeddedAssets.S COPYONLY)
configure_file(${_gen}/EmbeddedAssetsTable.cpp.tmp ${_gen}/EmbeddedAssetsTable.cpp COPYONLY)
set_source_files_properties(${_gen}/EmbeddedAssets.S PROPERTIES OBJECT_DEPENDS "${_deps}")
set(TOVREL_ASSET_SOURCES ${_gen}/EmbeddedAssets.S ${_gen}/EmbeddedAssetsTable.cpp)
