# Barcodes (ubc): no Lua here, so that tests and benchmarks link it alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_library(qwbarcode STATIC ubc.cpp ubc_plugin.cpp ubc_png.cpp)
target_include_directories(qwbarcode PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qwbarcode PUBLIC qwcore kvxbar_api PRIVATE qwmerge PkgConfig::LIBZIP ${CMAKE_DL_LIBS})
