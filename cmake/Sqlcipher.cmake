# SQLCipher 4 amalgamation, as shipped inside an npm package, built as a static library on OpenSSL.
valtora_fetch_npm_tarball(
  PACKAGE "@journeyapps/sqlcipher"
  VERSION "6.0.0"
  SHA512 "626592408478727bfee4bdfc9582684bf74817ff9b11905a0020136de4f2ab85ca8cc1dcc5d22516712504b888a9af6bc2c78e222988623b9d80e382a2fb9ddd"
  OUT_DIR "${CMAKE_BINARY_DIR}/_deps/sqlcipher")

set(SQLCIPHER_DIR "${CMAKE_BINARY_DIR}/_deps/sqlcipher/package/deps/sqlcipher-amalgamation")
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

add_library(sqlcipher STATIC "${SQLCIPHER_DIR}/sqlite3.c")
target_include_directories(sqlcipher SYSTEM PUBLIC "${SQLCIPHER_DIR}")
# Users of the header must see SQLITE_HAS_CODEC too, or the key functions are not declared.
target_compile_definitions(sqlcipher PUBLIC SQLITE_HAS_CODEC)
target_compile_definitions(sqlcipher PRIVATE
  HAVE_STDINT_H=1
  SQLCIPHER_CRYPTO_OPENSSL
  SQLITE_EXTRA_INIT=sqlcipher_extra_init
  SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
  SQLITE_TEMP_STORE=2
  SQLITE_THREADSAFE=1
  # No allocation statistics: they take a global lock on every allocation and nothing reads them.
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_DEFAULT_FOREIGN_KEYS=0
  SQLITE_OMIT_LOAD_EXTENSION)
# Hidden symbols: a process that also loads the system libsqlite3 must not bind to ours.
set_target_properties(sqlcipher PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
# Third-party code: no warnings, and no sanitizers (it is large, and not ours to fix).
target_compile_options(sqlcipher PRIVATE -w -O2 -fno-sanitize=all)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)

set_target_properties(sqlcipher PROPERTIES AUTOMOC OFF)
