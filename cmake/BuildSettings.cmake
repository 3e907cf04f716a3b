# Settings fixed at build time, written into one generated header.
set(VYT_BUILD_TYPE "release" CACHE STRING "Build type of the programs: dev or release")
set(VYT_VERSION "4.9.0" CACHE STRING "Version of vytrig")
set(VYT_UPDATE_SERVICE_PROD_URI "https://updates.vytrig.invalid/prod" CACHE STRING
    "Base address of the update service's production stage")
set(VYT_UPDATE_SERVICE_BETA_URI "https://updates.vytrig.invalid/beta" CACHE STRING
    "Base address of the update service's beta stage")
set(VYT_METRICS_SERVICE_HOST "metrics.vytrig.invalid" CACHE STRING "Host of the metrics service")
set(VYT_METRICS_SERVICE_REGION "us-east-1" CACHE STRING "Signing region of the metrics service")
# Where users of each suite family find runner releases and the product
# itself; shown by the runner's update prompt.
set(VYT_ZELKOS_RELEASES_URL "https://docs.vytrig.invalid/zelkos/versions" CACHE STRING
    "Page of runner releases for Zelkos")
set(VYT_ZELKOS_SOURCE_URL "https://source.vytrig.invalid/zelkos" CACHE STRING "Zelkos source repository")
set(VYT_THORNMOSS_V2_RELEASES_URL "https://docs.vytrig.invalid/thornmoss-v2/versions" CACHE STRING
    "Page of runner releases for Thornmoss version 2")
set(VYT_THORNMOSS_V2_INSTALL_URL "https://docs.vytrig.invalid/thornmoss-v2/install" CACHE STRING
    "How to install Thornmoss version 2")
set(VYT_THORNMOSS_RELEASES_URL "https://docs.vytrig.invalid/thornmoss/versions" CACHE STRING
    "Page of runner releases for Thornmoss")
set(VYT_THORNMOSS_DOWNLOAD_URL "https://docs.vytrig.invalid/thornmoss/download" CACHE STRING
    "Where the Thornmoss core is downloaded")
# Where users set up their cloud account for each suite family (the policy
# template) and find the supported combinations of runner, test suite and
# product; shown by the policy-template and test-suite update messages.
set(VYT_ZLK_ACCOUNT_SETUP_URL "https://docs.vytrig.invalid/zlk/account-setup" CACHE STRING
    "Account set-up page of the Zlk suites")
set(VYT_QAVN_ACCOUNT_SETUP_URL "https://docs.vytrig.invalid/qavn/account-setup" CACHE STRING
    "Account set-up page of the Qavn suites")
set(VYT_ZLK_TROUBLESHOOTING_URL "https://docs.vytrig.invalid/zlk/troubleshooting" CACHE STRING
    "Supported versions of the Zlk suites")
set(VYT_QAVN_TROUBLESHOOTING_URL "https://docs.vytrig.invalid/qavn/troubleshooting" CACHE STRING
    "Supported versions of the Qavn suites")
set(VYT_QAVN2_TROUBLESHOOTING_URL "https://docs.vytrig.invalid/qavn2/troubleshooting" CACHE STRING
    "Supported versions of the Qavn2 suites")
# Integrity key of the qualification report (64 hex digits, AES-256) and the
# identifier written beside it. The defaults are a public test key for tests
# and development builds; a release build passes its own on the command
# line, e.g. -DVYT_REPORT_INTEGRITY_KEY=$(cat key.hex) -DVYT_REPORT_INTEGRITY_KEY_ID=<uuid>.
set(VYT_REPORT_INTEGRITY_KEY "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f" CACHE STRING
    "Report-integrity key, 64 hex digits (test key by default)")
set(VYT_REPORT_INTEGRITY_KEY_ID "00000000-0000-4000-8000-000000000000" CACHE STRING
    "Identifier of the report-integrity key, a UUID (test id by default)")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
