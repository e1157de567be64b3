# The recognition engine: Tesseract with Leptonica, as the target quillet::tesseract.
#
# By default Tesseract is built here, once per build directory, from Debian's source package
# of the version installed (Debian's patches applied), as a static library with only the LSTM
# engine: the legacy engine that Debian's library carries builds its adaptive classifier
# templates and ambiguity tables in every instance (some 150 MB for the models Quillet loads
# together) although LSTM-only recognition never reads them. It is built without OpenMP, so
# its threads never spin beside Quillet's own workers, and without the training tools, curl,
# libarchive or the debug viewer. Leptonica and the language models stay Debian's.
#
# QUILLET_SYSTEM_TESSERACT links the system's libtesseract instead (pkg-config), for a
# distribution that ships one.
option(QUILLET_SYSTEM_TESSERACT "Link the system's libtesseract instead of building Tesseract" OFF)
set(QUILLET_TESSERACT_SOURCE "" CACHE PATH
    "An unpacked Tesseract source tree to build instead of fetching Debian's source package")

add_library(quillet_tesseract_library INTERFACE)
add_library(quillet::tesseract ALIAS quillet_tesseract_library)

if(QUILLET_SYSTEM_TESSERACT)
    pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
    target_link_libraries(quillet_tesseract_library INTERFACE PkgConfig::TESSERACT)
    # Debian's library (and most distributions') runs OpenMP threads in recognition.
    target_compile_definitions(quillet_tesseract_library INTERFACE QUILLET_TESSERACT_OPENMP)
    return()
endif()

include(ExternalProject)
pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
find_package(Threads REQUIRED)

set(tesseract_dir ${CMAKE_BINARY_DIR}/tesseract)
set(tesseract_install ${tesseract_dir}/install)
if(QUILLET_TESSERACT_SOURCE)
    set(tesseract_source SOURCE_DIR ${QUILLET_TESSERACT_SOURCE} DOWNLOAD_COMMAND "")
else()
    set(tesseract_source
        SOURCE_DIR ${tesseract_dir}/source/tree
        DOWNLOAD_COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-tesseract-source.sh
                         ${tesseract_dir}/source)
endif()
set(tesseract_library
    ${tesseract_install}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}tesseract${CMAKE_STATIC_LIBRARY_SUFFIX})

# The compiler flags are Debian's for the library (-O2, and for the plain dot product -O3
# -ffast-math with OpenMP SIMD, the rest as Tesseract's own build sets them) so that it
# recognises exactly what Debian's does; never -march=native, so that a package runs on any
# x86-64 (the AVX, FMA and SSE paths are chosen at run time as in Debian's library).
ExternalProject_Add(tesseract_build
    PREFIX ${tesseract_dir}
    ${tesseract_source}
    UPDATE_COMMAND ""
    INSTALL_DIR ${tesseract_install}
    CMAKE_CACHE_ARGS
        -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
        -DCMAKE_BUILD_TYPE:STRING=Release
        "-DCMAKE_CXX_FLAGS_RELEASE:STRING=-O2 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS:STRING=-fopenmp-simd -DOPENMP_SIMD"
        -DCMAKE_POSITION_INDEPENDENT_CODE:BOOL=ON
        -DCMAKE_INSTALL_PREFIX:PATH=<INSTALL_DIR>
        -DCMAKE_INSTALL_LIBDIR:STRING=lib
        -DBUILD_SHARED_LIBS:BOOL=OFF
        -DDISABLED_LEGACY_ENGINE:BOOL=ON
        -DOPENMP_BUILD:BOOL=OFF
        -DBUILD_TRAINING_TOOLS:BOOL=OFF
        -DBUILD_TESTS:BOOL=OFF
        -DDISABLE_ARCHIVE:BOOL=ON
        -DDISABLE_CURL:BOOL=ON
        -DGRAPHICS_DISABLED:BOOL=ON
        -DINSTALL_CONFIGS:BOOL=OFF
        -DENABLE_LTO:BOOL=OFF
        -DCOMPILER_SUPPORTS_MARCH_NATIVE:BOOL=OFF
    BUILD_BYPRODUCTS ${tesseract_library}
    LOG_DOWNLOAD ON
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${tesseract_install}/include)
target_include_directories(quillet_tesseract_library SYSTEM INTERFACE ${tesseract_install}/include)
# The headers leave out what the library does not have.
target_compile_definitions(quillet_tesseract_library INTERFACE DISABLED_LEGACY_ENGINE)
target_link_libraries(quillet_tesseract_library INTERFACE
    ${tesseract_library} PkgConfig::LEPTONICA Threads::Threads)
add_dependencies(quillet_tesseract_library tesseract_build)
