# Build settings compiled into the program: the program itself reads no file,
# argument or environment setting of its own.
set(ORVEL_FRONTEND_URL "https://app.orvel.example/" CACHE STRING
  "Production frontend origin: an https URL ending in /")
option(ORVEL_DEV "Development build: the application URL is http://localhost:3000/" OFF)

if(NOT ORVEL_FRONTEND_URL MATCHES "^https://[^/?#]+/$")
  message(FATAL_ERROR
    "ORVEL_FRONTEND_URL must be an https origin ending in '/', "
    "like https://app.orvel.example/ (got '${ORVEL_FRONTEND_URL}')")
endif()

# The capability grants the production origin as scheme and host with no
# path and no trailing slash.
string(REGEX REPLACE "/$" "" ORVEL_PRODUCTION_ORIGIN "${ORVEL_FRONTEND_URL}")
