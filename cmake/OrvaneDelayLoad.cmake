# Only known DLLs at load time.
#
# The toolbox runs from a folder in the user's %TEMP%, and some of its workers run elevated.
# A DLL named in an executable's import table is searched for at load time, beside the
# executable first, unless it is one of the system's KnownDLLs (which always come from the
# system folder). So every other system DLL is delay-loaded: the import table names only
# KnownDLLs, and the others are loaded at their first call, from System32 only (see
# toolbox/core/delay_load.cpp, linked into both executables).
#
# delayload::<name> is a delay-import library for <name>.dll, made with dlltool from a .def
# listing every function of MinGW's import library lib<name>.a (or, for a DLL MinGW has no
# import library for, from the functions given here). Link it instead of the plain name:
#     target_link_libraries(mytarget PUBLIC delayload::crypt32)
# The import-table test (tests/imports, which holds the KnownDLLs list) fails when a DLL
# outside the KnownDLLs reaches an executable's import table.

# Functions of DLLs that MinGW-w64 has no import library for.
set(ORVANE_DELAY_EXPORTS_xmllite CreateXmlReader CreateXmlReaderInputWithEncodingCodePage
    CreateXmlReaderInputWithEncodingName CreateXmlWriter CreateXmlWriterOutputWithEncodingCodePage
    CreateXmlWriterOutputWithEncodingName)

set(ORVANE_DELAY_DIR ${CMAKE_BINARY_DIR}/delayload)
file(MAKE_DIRECTORY ${ORVANE_DELAY_DIR})

# orvane_delay_load_library(<name>): the imported target delayload::<name>.
function(orvane_delay_load_library name)
  set(def ${ORVANE_DELAY_DIR}/${name}.def)
  set(exports ${ORVANE_DELAY_EXPORTS_${name}})
  if(NOT exports)
    find_library(ORVANE_IMPORT_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
    # Functions are the names an import library defines both as a call thunk (T) and as an
    # import address (I __imp_); data exports have no thunk and cannot be delay-loaded.
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${ORVANE_IMPORT_${name}}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      message(FATAL_ERROR "Cannot list the functions of ${ORVANE_IMPORT_${name}}")
    endif()
    string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
    foreach(line IN LISTS thunks)
      string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" function "${line}")
      string(FIND "${symbols}" " I __imp_${function}\n" imported)
      if(NOT imported EQUAL -1)
        list(APPEND exports ${function})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES exports)
  endif()
  list(JOIN exports "\n" lines)
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${name}.dll\nEXPORTS\n${lines}\n" @ONLY)

  set(library ${ORVANE_DELAY_DIR}/lib${name}_delay.a)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib ${library}
    DEPENDS ${def}
    COMMENT "Delay-import library for ${name}.dll")
  add_custom_target(orvane_delay_${name} DEPENDS ${library})
  add_library(delayload::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delayload::${name} PROPERTIES IMPORTED_LOCATION ${library})
  add_dependencies(delayload::${name} orvane_delay_${name})
endfunction()

foreach(name bcrypt comctl32 comdlg32 crypt32 dwmapi iphlpapi ncrypt ole32 oleaut32 shell32 shlwapi userenv uxtheme
             version winhttp wintrust ws2_32 xmllite)
  orvane_delay_load_library(${name})
endforeach()
