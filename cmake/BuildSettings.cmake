# Settings fixed at build time, written into one generated header.
set(VYT_BUILD_TYPE "release" CACHE STRING "Build type of the programs: dev or release")
set(VYT_VERSION "4.9.0" CACHE STRING "Version of vytrig")
set(VYT_UPDATE_SERVICE_PROD_URI "https://updates.vytrig.invalid/prod" CACHE STRING
    "Base address of the update service's production stage")
set(VYT_UPDATE_SERVICE_BETA_URI "https://updates.vytrig.invalid/beta" CACHE STRING
    "Base address of the update service's beta stage")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
