# Warnings as errors on every target of the project; sanitizers for the whole build.
function(ifc_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Werror)
  # g++ 12 reports false overlaps inside std::string at -O2 (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

if(IFC_SANITIZE)
  add_compile_options(-fsanitize=${IFC_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${IFC_SANITIZE})
  if(IFC_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=all)
  endif()
endif()
