# Build-time settings of the client. None of the real values is committed: a
# release build passes them as cache variables or through the environment.
# An environment variable of the same name, when set, is read at every configure and
# replaces the cached value (also one given earlier with -D); when it is not set, the
# cached value stays, or the default on a first configure.
function(velumark_setting name default)
  if(DEFINED ENV{${name}})
    set(${name} "$ENV{${name}}" CACHE STRING "" FORCE)
  else()
    set(${name} "${default}" CACHE STRING "")
  endif()
endfunction()

velumark_setting(VELUMARK_API_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_IMAGE_HOST "http://127.0.0.1:8080/images/")
velumark_setting(VELUMARK_UPLOAD_HOST "http://127.0.0.1:8080/upload")
velumark_setting(VELUMARK_FONT_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_SOUND_BASE_URL "http://127.0.0.1:8080")
velumark_setting(VELUMARK_UPDATE_DOWNLOAD_BASE_URL "http://127.0.0.1:8080")
# The product's web site: the sign-in screen opens its "/register" and "/forgot-password"
# pages in the browser, so only an http or https address is accepted.
velumark_setting(VELUMARK_WEB_HOST "http://127.0.0.1:8080")
if(NOT VELUMARK_WEB_HOST MATCHES "^https?://[^/?#]+")
  message(FATAL_ERROR "VELUMARK_WEB_HOST must be an http or https address, not \"${VELUMARK_WEB_HOST}\"")
endif()
# The setting panel opens these two pages in the browser: the product's page on the
# outside feedback site, and the release notes on the product's web site.
velumark_setting(VELUMARK_FEEDBACK_URL "http://127.0.0.1:8080/feedback")
velumark_setting(VELUMARK_RELEASE_NOTES_URL "${VELUMARK_WEB_HOST}/release-notes")
foreach(_velumark_page VELUMARK_FEEDBACK_URL VELUMARK_RELEASE_NOTES_URL)
  if(NOT ${_velumark_page} MATCHES "^https?://[^/?#]+")
    message(FATAL_ERROR "${_velumark_page} must be an http or https address, not \"${${_velumark_page}}\"")
  endif()
endforeach()
# The crash-report endpoint is a DSN, "https://<32 hex digit public key>@<host>/<project
# number>"; empty turns crash reporting off. A malformed one fails here, not silently later.
velumark_setting(VELUMARK_CRASH_REPORT_ENDPOINT "")
string(REPEAT "[0-9a-fA-F]" 32 _velumark_dsn_key)
if(NOT VELUMARK_CRASH_REPORT_ENDPOINT STREQUAL "" AND NOT VELUMARK_CRASH_REPORT_ENDPOINT MATCHES
   "^https?://${_velumark_dsn_key}(:[^@/]*)?@[^/@?#]+(/[^?#]*)?/[0-9]+/?$")
  message(FATAL_ERROR "VELUMARK_CRASH_REPORT_ENDPOINT must be a DSN (https://<public key>@<host>/<project>), not \"${VELUMARK_CRASH_REPORT_ENDPOINT}\"")
endif()
velumark_setting(VELUMARK_SIGNING_KEY "")
velumark_setting(VELUMARK_ENGINE_IO_VERSION "4")
# The largest answer or download the HTTP client accepts, in bytes (256 MiB).
velumark_setting(VELUMARK_MAX_RESPONSE_BYTES "268435456")
if(NOT VELUMARK_MAX_RESPONSE_BYTES MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "VELUMARK_MAX_RESPONSE_BYTES must be a positive number of bytes, not \"${VELUMARK_MAX_RESPONSE_BYTES}\"")
endif()
