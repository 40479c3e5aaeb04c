# Run by the build (cmake -P): includes run down the README's Layout list. A file includes only
# its own folder and the folders before it in LAYERS, and a core/ includes no windows: only other
# cores, base/ and the toolkit-free parts of platform/. The linker catches a window that calls
# into a folder below it only where a program lacks that folder; this catches the include.
# In: SOURCE_DIR, LAYERS (the folders in order, comma-separated), STAMP (touched when clean).
string(REPLACE "," ";" _layers "${LAYERS}")
set(_bad)
foreach(_layer IN LISTS _layers)
    list(FIND _layers ${_layer} _rank)
    file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${_layer}/*.cpp ${SOURCE_DIR}/${_layer}/*.h)
    foreach(_file IN LISTS _files)
        file(STRINGS ${SOURCE_DIR}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(_line IN LISTS _includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" _include "${_line}")
            string(REGEX MATCH "^[^/]+" _top "${_include}")
            list(FIND _layers "${_top}" _their)
            if(_their GREATER _rank)
                list(APPEND _bad "${_file}: ${_include} (${_top}/ stands below ${_layer}/)")
            elseif(_their GREATER_EQUAL 0 AND _file MATCHES "/core/"
                   AND NOT _include MATCHES "^(base|platform/(win|imaging|pad))/|^[^/]+/core/")
                list(APPEND _bad "${_file}: ${_include} (a core/ includes no windows)")
            endif()
        endforeach()
    endforeach()
endforeach()
if(_bad)
    list(JOIN _bad "\n  " _lines)
    message(FATAL_ERROR "Includes against the layers of README's Layout list:\n  ${_lines}")
endif()
file(TOUCH ${STAMP})
