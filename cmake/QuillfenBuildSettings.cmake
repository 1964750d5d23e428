# The program's name, version and the maker's addresses, fixed at configure time.
# Every value can be overridden with -D on the cmake command line.
set(QUILLFEN_PROGRAM_NAME "QuillfenTrawl" CACHE STRING "Program (executable) name")
set(QUILLFEN_DISPLAY_NAME "Quillfen Sondrel" CACHE STRING "Name shown to the user")
set(QUILLFEN_VERSION "${PROJECT_VERSION}" CACHE STRING "Program version")
set(QUILLFEN_HELP_BASE "https://www.quillfen.com/help/" CACHE STRING "Help pages, ending in a slash")
set(QUILLFEN_SUPPORT_MAIL "support@quillfen.com" CACHE STRING "Support e-mail address")
set(QUILLFEN_UPDATE_MANIFEST "https://download.quillfen.com/trawl/version.json" CACHE STRING "Update manifest address")
set(QUILLFEN_DOWNLOAD_PAGE "https://www.quillfen.com/download/trawl" CACHE STRING "Download page address")
set(QUILLFEN_ENTRA_CLIENT_ID "3c1f5a0e-6d2b-4f7a-9c1e-5b8d7a2e4f10" CACHE STRING "Entra public client id")
set(QUILLFEN_ENTRA_AUTHORITY_HOST "https://login.microsoftonline.com" CACHE STRING "Entra authority host")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
